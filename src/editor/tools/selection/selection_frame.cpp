/*
 * Works out the box around a selection, where its handles sit, and what a resize or a turn makes
 * of it. Resize handles are laid out in the unrotated frame, so a page point is first brought
 * there by toFrame; the rotation handle goes the other way, through toPage, and is tested in page
 * coordinates. Both mappings turn about the centre of rect. The free functions keep no state: they
 * derive the result from the start values and the movement passed in.
 */
#include "editor/tools/selection/selection_frame.h"

#include "core/base/js_number.h"

#include <QTransform>

#include <cmath>

namespace velmora {

QString resizeHandleName(ResizeHandle handle)
{
    switch (handle) {
    case ResizeHandle::TOP_LEFT:
        return QStringLiteral("TOP_LEFT");
    case ResizeHandle::TOP_RIGHT:
        return QStringLiteral("TOP_RIGHT");
    case ResizeHandle::BOTTOM_LEFT:
        return QStringLiteral("BOTTOM_LEFT");
    case ResizeHandle::BOTTOM_RIGHT:
        return QStringLiteral("BOTTOM_RIGHT");
    case ResizeHandle::LEFT:
        return QStringLiteral("LEFT");
    case ResizeHandle::RIGHT:
        return QStringLiteral("RIGHT");
    case ResizeHandle::TOP:
        return QStringLiteral("TOP");
    case ResizeHandle::BOTTOM:
        return QStringLiteral("BOTTOM");
    }
    return {};
}

std::optional<SelectionFrame> SelectionFrame::of(const std::vector<GraphicPtr> &graphics)
{
    if (graphics.empty())
        return std::nullopt;
    if (graphics.size() == 1) {
        const BaseGraphic &g = *graphics.front();
        return SelectionFrame{QRectF(g.getPosition(), g.getSize()), g.getRotation(), true};
    }
    // Bounds that are still null, with zero width and height, are replaced by the next graphic's,
    // so the box starts from a graphic and not from the page origin.
    QRectF bounds;
    for (const GraphicPtr &g : graphics)
        bounds = bounds.isNull() ? g->getBounds() : bounds.united(g->getBounds());
    return SelectionFrame{bounds, 0, false};
}

QPointF SelectionFrame::toPage(QPointF unrotated) const
{
    if (rotation == 0)
        return unrotated;
    const QPointF c = rect.center();
    // QTransform applies the last call first: the centre goes to the origin, the point is turned,
    // then moved back. With centre (50, 50) and rotation 90, the point (50, 0) lands on (100, 50).
    return QTransform().translate(c.x(), c.y()).rotate(rotation).translate(-c.x(), -c.y()).map(unrotated);
}

QPointF SelectionFrame::toFrame(QPointF page) const
{
    if (rotation == 0)
        return page;
    const QPointF c = rect.center();
    // The inverse of toPage: the same centre, which the turn leaves in place, with the opposite
    // angle.
    return QTransform().translate(c.x(), c.y()).rotate(-rotation).translate(-c.x(), -c.y()).map(page);
}

QPointF SelectionFrame::handleAnchor(const QRectF &r, ResizeHandle handle)
{
    const QPointF c = r.center();
    switch (handle) {
    case ResizeHandle::TOP_LEFT:
        return r.topLeft();
    case ResizeHandle::TOP_RIGHT:
        return {r.right(), r.top()};
    case ResizeHandle::BOTTOM_LEFT:
        return {r.left(), r.bottom()};
    case ResizeHandle::BOTTOM_RIGHT:
        return r.bottomRight();
    case ResizeHandle::LEFT:
        return {r.left(), c.y()};
    case ResizeHandle::RIGHT:
        return {r.right(), c.y()};
    case ResizeHandle::TOP:
        return {c.x(), r.top()};
    case ResizeHandle::BOTTOM:
        return {c.x(), r.bottom()};
    }
    return c;
}

QRectF SelectionFrame::handleRect(ResizeHandle handle, double zoom) const
{
    // Dividing by the zoom keeps the size constant on screen: at zoom 2 the side is 5 page units,
    // still 10 pixels. A zoom of zero or less counts as 1.
    const double side = HANDLE_SCREEN_SIZE / (zoom > 0 ? zoom : 1);
    const QPointF a = handleAnchor(rect, handle);
    return {a.x() - side / 2, a.y() - side / 2, side, side};
}

std::optional<ResizeHandle> SelectionFrame::handleAt(QPointF page, double zoom) const
{
    const QPointF p = toFrame(page);
    // The array lists corners before edges, so where squares overlap on a small frame the corner
    // handle wins.
    for (ResizeHandle handle : kAllResizeHandles) {
        if (handleRect(handle, zoom).contains(p))
            return handle;
    }
    return std::nullopt;
}

QPointF SelectionFrame::rotationHandleCentre(double zoom) const
{
    const double unit = 1 / (zoom > 0 ? zoom : 1);
    // The centre lies 28 - 10 = 18 screen pixels above the top edge, which is 9 page units at zoom
    // 2. It is placed on the unrotated frame and then turned with it.
    const QPointF centre(rect.center().x(), rect.top() - (ROTATION_HANDLE_SCREEN_OFFSET - HANDLE_SCREEN_SIZE) * unit);
    return toPage(centre);
}

bool SelectionFrame::onRotationHandle(QPointF page, double zoom) const
{
    // The full handle size serves as radius, so the hit circle is 20 screen pixels across.
    const double radius = HANDLE_SCREEN_SIZE / (zoom > 0 ? zoom : 1);
    const QPointF d = page - rotationHandleCentre(zoom);
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

QString rotationLabel(double degrees)
{
    return QStringLiteral("↻ %1°").arg(js::mathRound(degrees));
}

QRectF resizeRect(const QRectF &s, ResizeHandle handle, double dx, double dy, double minSize)
{
    double left = s.left();
    double top = s.top();
    double width = s.width();
    double height = s.height();
    // A corner handle sets one horizontal and one vertical flag, an edge handle just one; the axis
    // without a flag keeps its start values.
    const bool movesLeft = handle == ResizeHandle::TOP_LEFT || handle == ResizeHandle::BOTTOM_LEFT
                           || handle == ResizeHandle::LEFT;
    const bool movesRight = handle == ResizeHandle::TOP_RIGHT || handle == ResizeHandle::BOTTOM_RIGHT
                            || handle == ResizeHandle::RIGHT;
    const bool movesTop = handle == ResizeHandle::TOP_LEFT || handle == ResizeHandle::TOP_RIGHT
                          || handle == ResizeHandle::TOP;
    const bool movesBottom = handle == ResizeHandle::BOTTOM_LEFT || handle == ResizeHandle::BOTTOM_RIGHT
                             || handle == ResizeHandle::BOTTOM;
    if (movesLeft) {
        width = std::max(minSize, s.width() - dx);
        // The left edge is derived from the clamped width so that the right edge stays put. From
        // left 0 and width 100, a dx of 95 with minimum 10 gives width 10 and left 90; the right
        // edge is still at 100.
        left = s.left() + (s.width() - width);
    } else if (movesRight) {
        width = std::max(minSize, s.width() + dx);
    }
    if (movesTop) {
        height = std::max(minSize, s.height() - dy);
        top = s.top() + (s.height() - height);
    } else if (movesBottom) {
        height = std::max(minSize, s.height() + dy);
    }
    return {left, top, width, height};
}

QRectF mapProportional(const QRectF &item, const QRectF &from, const QRectF &to)
{
    // A source without extent on an axis would divide by zero; scale 1 keeps the item's size
    // there. Going from left 0, width 100 to left 50, width 200, an item at 25 with width 10 ends
    // at 100 with width 20.
    const double sx = from.width() > 0 ? to.width() / from.width() : 1;
    const double sy = from.height() > 0 ? to.height() / from.height() : 1;
    return {to.left() + (item.left() - from.left()) * sx, to.top() + (item.top() - from.top()) * sy, item.width() * sx,
            item.height() * sy};
}

double pointerAngle(QPointF centre, QPointF point)
{
    // Page y grows downwards, so angles increase clockwise, within -180 to 180.
    return std::atan2(point.y() - centre.y(), point.x() - centre.x()) * 180.0 / M_PI;
}

double rotationAfterTurn(double startRotation, double startAngle, double currentAngle)
{
    // Pointer angles jump at the 180 degree line: from 170 to -170 the raw change is -340,
    // corrected to 20. One correction is enough, because two such angles differ by at most 360.
    double change = currentAngle - startAngle;
    if (change > 180)
        change -= 360;
    else if (change < -180)
        change += 360;
    return std::fmod(startRotation + change, 360.0);
}

} // namespace velmora
