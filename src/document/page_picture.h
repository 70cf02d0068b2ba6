#pragma once

#include "core/graphics/base_graphic.h"

#include <QByteArray>
#include <QImage>

#include <vector>

class QPainter;

namespace velmora {

class BasePage;
class GraphicPainter;

// The preview pictures the server keeps beside a page file.
struct PreviewPictures
{
    static constexpr int SMALL_MAX_WIDTH = 320;
    static constexpr int SMALL_MAX_HEIGHT = 240;
    // Pages far larger than any screen are painted scaled down, so a hostile
    // page size cannot exhaust memory.
    static constexpr int MAX_PICTURE_SIDE = 4096;

    QByteArray preview;      // PNG of the whole page
    QByteArray previewSmall; // PNG fitting within 320 × 240, never enlarged

    bool isEmpty() const { return preview.isEmpty(); }
    static PreviewPictures fromPicture(const QImage &picture);
};

// Paints a whole page offscreen as the preview shows it: background colour, an
// inline background image, then every visible graphic z-sorted, pass by pass.
QImage renderPagePicture(const BasePage &page, const GraphicPainter &painter);
QImage renderPagePicture(const BasePage &page);

// Paints z-sorted graphics, pass by pass; the number painted.
int paintGraphics(QPainter &qp, const std::vector<GraphicPtr> &sorted, const GraphicPainter &painter,
                  double deviceScale, const QString &logPrefix);
// The page's background colour and inline background image over `area`.
void paintPageBackground(QPainter &qp, const BasePage &page, const QRectF &area);

} // namespace velmora
