#pragma once

#include "core/graphics/base_graphic.h"

#include <QJsonArray>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class BasePage;

// A page area owned by a layout template; graphics centred in a locked one
// cannot be picked from the canvas.
struct LayoutRegion
{
    QString id;
    QString name;
    QRectF rect;
    bool locked = false;
};

std::vector<LayoutRegion> layoutRegionsFrom(const QJsonArray &records);

// Hit tests over a page's graphics in stacking order. The sorted list and the
// bounds are kept between calls and rebuilt when the page changes or the
// caller says geometry moved behind the page's back (during a drag).
class HitTester
{
public:
    explicit HitTester(const BasePage &page) : m_page(page) {}

    void invalidate() { m_builtRevision = ~quint64(0); }
    const std::vector<GraphicPtr> &sorted() const;

    // The top-most visible graphic whose drawn (rotated) box holds the point.
    GraphicPtr topmostAt(QPointF page, const std::function<bool(const BaseGraphic &)> &accept = {}) const;
    // Graphics overlapping the box with positive area, ascending stacking order.
    std::vector<GraphicPtr> inBox(const QRectF &box) const;
    bool lockedByLayout(const BaseGraphic &graphic) const;

private:
    void rebuild() const;

    const BasePage &m_page;
    mutable std::vector<GraphicPtr> m_sorted;
    mutable std::vector<QRectF> m_bounds;
    mutable std::vector<LayoutRegion> m_lockedRegions;
    mutable quint64 m_builtRevision = ~quint64(0);
};

} // namespace velmora
