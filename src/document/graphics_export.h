#pragma once

#include "core/base/result.h"
#include "core/graphics/base_graphic.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace velmora {

class BasePage;
class GraphicPainter;

// Pictures of a selection or a page to save or copy: PNG bitmaps and SVG.
namespace graphics_export {

constexpr double PADDING = 4; // page units around a selection
constexpr double SCALE = 2;   // device pixels per page unit of a selection bitmap
// Larger bitmaps are refused rather than risking the memory of a plant's operator station.
constexpr int MAX_SIDE = 8192;

// The graphics on a transparent bitmap: their united box widened by PADDING, at SCALE.
// Fails with "editor.exportImageUnsupported" when none is drawn, or when a side exceeds MAX_SIDE.
Result<QImage> selectionImage(const std::vector<GraphicPtr> &graphics, const GraphicPainter &painter);
// The same as SVG, at one unit per page unit.
Result<QByteArray> selectionSvg(const std::vector<GraphicPtr> &graphics, const GraphicPainter &painter);
// The whole page with its background at one pixel per page unit.
Result<QImage> pageImage(const BasePage &page, const GraphicPainter &painter);
Result<QByteArray> pageSvg(const BasePage &page, const GraphicPainter &painter);

QByteArray png(const QImage &image);
// A name safe as a file name on every system: path separators, reserved characters and
// control characters become "_", leading dots go, and it is never empty.
QString safeFileName(const QString &name);

} // namespace graphics_export
} // namespace velmora
