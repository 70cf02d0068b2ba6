#pragma once

#include "core/graphics/base_graphic.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora {

enum class ResizeHandle { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, LEFT, RIGHT, TOP, BOTTOM };

inline constexpr std::array<ResizeHandle, 8> kAllResizeHandles = {ResizeHandle::TOP_LEFT,    ResizeHandle::TOP_RIGHT,
                                                                  ResizeHandle::BOTTOM_LEFT, ResizeHandle::BOTTOM_RIGHT,
                                                                  ResizeHandle::LEFT,        ResizeHandle::RIGHT,
                                                                  ResizeHandle::TOP,         ResizeHandle::BOTTOM};

// "TOP_LEFT" ... "BOTTOM".
QString resizeHandleName(ResizeHandle handle);

// The box around the selection in page units: one graphic's own box with its
// rotation, or the axis-aligned bounds of several.
struct SelectionFrame
{
    QRectF rect;
    double rotation = 0;
    bool single = false;

    // Handles and hit areas are sized in screen pixels, so they stay usable at any zoom.
    static constexpr double HANDLE_SCREEN_SIZE = 10;
    static constexpr double ROTATION_HANDLE_SCREEN_OFFSET = 28;
    static constexpr double MIN_SIZE = 10;

    static std::optional<SelectionFrame> of(const std::vector<GraphicPtr> &graphics);
    bool visible() const { return rect.width() > 0 || rect.height() > 0; }

    // A point of the unrotated frame, turned with the frame about its centre.
    QPointF toPage(QPointF unrotated) const;
    QPointF toFrame(QPointF page) const;
    static QPointF handleAnchor(const QRectF &rect, ResizeHandle handle);
    // The handle's square in unrotated frame coordinates, page units.
    QRectF handleRect(ResizeHandle handle, double zoom) const;
    std::optional<ResizeHandle> handleAt(QPointF page, double zoom) const;
    // Centre of the rotation handle above the top edge (every mode: several
    // graphics turn together about the frame's centre).
    QPointF rotationHandleCentre(double zoom) const;
    bool onRotationHandle(QPointF page, double zoom) const;
};

// "↻ 35°": the rotation rounded to whole degrees.
QString rotationLabel(double degrees);

// The rectangle after dragging `handle` by (dx, dy): edges opposite the
// handle stay where they were, also when the minimum size clamps.
QRectF resizeRect(const QRectF &start, ResizeHandle handle, double dx, double dy,
                  double minSize = SelectionFrame::MIN_SIZE);

// `item` carried from `from` into `to`, keeping its relative place and size.
QRectF mapProportional(const QRectF &item, const QRectF &from, const QRectF &to);

// Degrees of `point` around `centre` (atan2).
double pointerAngle(QPointF centre, QPointF point);
// The rotation after turning from `startAngle` to `currentAngle`: the change
// is taken the short way round, the sum kept within (-360, 360) with its sign.
double rotationAfterTurn(double startRotation, double startAngle, double currentAngle);

} // namespace velmora
