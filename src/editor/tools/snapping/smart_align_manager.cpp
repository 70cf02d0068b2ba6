/*
 * Finds where a dragged box lines up with other boxes or guide lines, and moves a box onto one
 * such target. detectAlignTargets moves nothing: it returns the matches in the order found, boxes
 * before guides, without ranking them by distance. applyAlignment then takes a single target and
 * shifts the box along that target's axis, so aligning both axes takes two calls, the second on
 * the result of the first.
 */
#include "editor/tools/snapping/smart_align_manager.h"

#include <cmath>

namespace velmora {

namespace {
const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");
const QString kTop = QStringLiteral("top");
const QString kBottom = QStringLiteral("bottom");
const QString kCenterX = QStringLiteral("centerX");
const QString kCenterY = QStringLiteral("centerY");
} // namespace

bool AlignTarget::isVertical() const
{
    // These three types carry an x coordinate, so the line they describe runs vertically; the
    // other types carry a y.
    return type == kLeft || type == kRight || type == kCenterX;
}

std::vector<AlignTarget> SmartAlignManager::detectAlignTargets(const QString &draggedId, const QRectF &d,
                                                               const std::vector<AlignReference> &others,
                                                               const std::vector<GuideLine> &guides) const
{
    std::vector<AlignTarget> targets;
    const double near = m_alignDistance;
    auto within = [near](double a, double b) { return std::abs(a - b) <= near; };
    const double right = d.left() + d.width();
    const double bottom = d.top() + d.height();
    const QPointF centre = d.center();
    for (const AlignReference &other : others) {
        // The dragged graphic may be in the list itself, and its own box would match on every
        // count.
        if (other.id == draggedId)
            continue;
        const QRectF &o = other.box;
        const QPointF oc = o.center();
        // Like is compared with like: a left edge matches a left edge, not a right one. With a
        // distance of 5, a dragged left of 103 matches another left of 100, and the target stores
        // 100, the place to move to.
        if (within(d.left(), o.left()))
            targets.push_back({kLeft, o.left(), other.id, {}});
        if (within(right, o.left() + o.width()))
            targets.push_back({kRight, o.left() + o.width(), other.id, {}});
        if (within(d.top(), o.top()))
            targets.push_back({kTop, o.top(), other.id, {}});
        if (within(bottom, o.top() + o.height()))
            targets.push_back({kBottom, o.top() + o.height(), other.id, {}});
        if (within(centre.x(), oc.x()))
            targets.push_back({kCenterX, oc.x(), other.id, {}});
        if (within(centre.y(), oc.y()))
            targets.push_back({kCenterY, oc.y(), other.id, {}});
    }
    for (const GuideLine &line : guides) {
        const bool vertical = line.isVertical();
        const double p = line.position;
        // A vertical guide is compared with the box's x values, a horizontal one with its y
        // values. Edges and types share their index, so their order must stay in step.
        const double edges[3] = {vertical ? d.left() : d.top(), vertical ? right : bottom,
                                 vertical ? centre.x() : centre.y()};
        const QString types[3] = {vertical ? kLeft : kTop, vertical ? kRight : kBottom, vertical ? kCenterX : kCenterY};
        for (int i = 0; i < 3; ++i) {
            // A narrow box can match the same guide with both edges and its centre, giving three
            // targets. The guide's id goes in the last field, and the field that holds a graphic's
            // id above stays empty.
            if (within(edges[i], p))
                targets.push_back({types[i], p, {}, line.id});
        }
    }
    return targets;
}

QRectF SmartAlignManager::applyAlignment(const QRectF &box, const AlignTarget &t)
{
    // Both moves shift the box without resizing it, so right, bottom and centre targets are
    // converted to a left or top first. For width 50 and value 200, a right target gives left 150
    // and a centre target 175. An unknown type returns the box unchanged.
    QRectF moved = box;
    if (t.type == kLeft)
        moved.moveLeft(t.value);
    else if (t.type == kRight)
        moved.moveLeft(t.value - box.width());
    else if (t.type == kCenterX)
        moved.moveLeft(t.value - box.width() / 2);
    else if (t.type == kTop)
        moved.moveTop(t.value);
    else if (t.type == kBottom)
        moved.moveTop(t.value - box.height());
    else if (t.type == kCenterY)
        moved.moveTop(t.value - box.height() / 2);
    return moved;
}

} // namespace velmora
