/*
 * Finds graphics under a point or inside a box, using a cache of the page's sorted graphics, their
 * bounds and its locked layout regions. Each query calls rebuild() first, which refreshes the
 * cache only if the page's change revision differs from the one it was built for. Edits made
 * directly on a graphic during a gesture need not alter that revision, so whoever makes them must
 * call invalidate() before relying on a result.
 */
#include "editor/tools/interaction/hit_tester.h"

#include "core/page/base_page.h"

#include <QJsonObject>

namespace velmora {

std::vector<LayoutRegion> layoutRegionsFrom(const QJsonArray &records)
{
    std::vector<LayoutRegion> regions;
    for (const QJsonValue &value : records) {
        const QJsonObject o = value.toObject();
        const QJsonObject r = o.value(QStringLiteral("rect")).toObject();
        const QRectF rect(r.value(QStringLiteral("x")).toDouble(), r.value(QStringLiteral("y")).toDouble(),
                          r.value(QStringLiteral("width")).toDouble(), r.value(QStringLiteral("height")).toDouble());
        // Missing numbers read as 0 and pass. Written as a negated test, the condition drops NaN
        // sizes as well as negative ones.
        if (!(rect.width() >= 0 && rect.height() >= 0))
            continue;
        regions.push_back({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("name")).toString(), rect,
                           o.value(QStringLiteral("locked")).toBool()});
    }
    return regions;
}

void HitTester::rebuild() const
{
    if (m_builtRevision == m_page.changeRevision())
        return;
    m_sorted = m_page.getSortedGraphics();
    m_bounds.clear();
    m_bounds.reserve(m_sorted.size());
    // Index i here belongs to index i in m_sorted; the queries rely on both lists having the same
    // order and length.
    for (const GraphicPtr &g : m_sorted)
        m_bounds.push_back(g->getBounds());
    m_lockedRegions.clear();
    for (const LayoutRegion &region : layoutRegionsFrom(m_page.property(QStringLiteral("layoutRegions")).toArray())) {
        if (region.locked)
            m_lockedRegions.push_back(region);
    }
    m_builtRevision = m_page.changeRevision();
}

const std::vector<GraphicPtr> &HitTester::sorted() const
{
    rebuild();
    return m_sorted;
}

GraphicPtr HitTester::topmostAt(QPointF p, const std::function<bool(const BaseGraphic &)> &accept) const
{
    rebuild();
    // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an empty
    // list ends at once.
    for (size_t i = m_sorted.size(); i-- > 0;) {
        // Bounds first: the exact rotated test reads the graphic's record.
        const QRectF &b = m_bounds[i];
        if (p.x() < b.left() || p.x() > b.right() || p.y() < b.top() || p.y() > b.bottom())
            continue;
        const BaseGraphic &g = *m_sorted[i];
        if (!g.getVisible() || !g.containsPoint(p.x(), p.y()))
            continue;
        // A refused graphic does not block the search: the next one below it may still be
        // returned.
        if (accept && !accept(g))
            continue;
        return m_sorted[i];
    }
    return nullptr;
}

std::vector<GraphicPtr> HitTester::inBox(const QRectF &box) const
{
    rebuild();
    std::vector<GraphicPtr> hits;
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        // QRectF::intersects() is false for a box without width or height, so a rubber band that
        // was not dragged open hits nothing.
        if (!m_bounds[i].intersects(box))
            continue;
        const GraphicPtr &g = m_sorted[i];
        if (g->intersectsRegion(box.x(), box.y(), box.width(), box.height()) && !lockedByLayout(*g))
            hits.push_back(g);
    }
    return hits;
}

bool HitTester::lockedByLayout(const BaseGraphic &graphic) const
{
    rebuild();
    if (m_lockedRegions.empty())
        return false;
    // Uses the live position, not the cached bounds. Only the centre counts: a graphic at x 90
    // with width 40 has its centre at 110, outside a region from 0 to 100 that it overlaps.
    const QRectF box(graphic.getPosition(), graphic.getSize());
    const QPointF c = box.center();
    for (const LayoutRegion &region : m_lockedRegions) {
        const QRectF &r = region.rect;
        if (c.x() >= r.left() && c.x() <= r.left() + r.width() && c.y() >= r.top() && c.y() <= r.top() + r.height())
            return true;
    }
    return false;
}

} // namespace velmora
