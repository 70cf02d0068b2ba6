/*
 * Pulls a point onto nearby grid lines and onto the edges and centres of reference boxes, and
 * lists the grid lines for an area. snapPosition and detectSnapTargets share one routine, which
 * tries the grid first and the boxes second, with x and y handled independently. The first returns
 * the moved point and obeys the enabled switch; the second returns just the matches and does not
 * read that switch.
 */
#include "editor/tools/snapping/grid_snap_manager.h"

#include "core/base/js_number.h"

#include <cmath>

namespace velmora {

double GridSnapManager::roundToGrid(double value, double gridSize)
{
    // Written as a negation so that NaN is caught along with zero and negative sizes; the value
    // then comes back unchanged.
    if (!(gridSize > 0))
        return value;
    return js::mathRound(value / gridSize) * gridSize;
}

SnapResult GridSnapManager::snap(QPointF point, const std::vector<SnapReference> &references, bool moveToGrid) const
{
    SnapResult result{point, {}};
    double x = point.x();
    double y = point.y();
    const double distance = m_config.snapDistance;
    if (m_config.snapToGrid && m_config.gridSize > 0) {
        const double gx = roundToGrid(point.x(), m_config.gridSize);
        const double gy = roundToGrid(point.y(), m_config.gridSize);
        // The capture distance is inclusive. With grid 20 and distance 8, x = 47 is 7 away from 40
        // and is caught, while 49 is 9 away and stays.
        if (std::abs(point.x() - gx) <= distance) {
            if (moveToGrid)
                x = gx;
            result.targets.push_back({QStringLiteral("grid"), QStringLiteral("centerX"), gx, {}});
        }
        if (std::abs(point.y() - gy) <= distance) {
            if (moveToGrid)
                y = gy;
            result.targets.push_back({QStringLiteral("grid"), QStringLiteral("centerY"), gy, {}});
        }
    }
    if (m_config.snapToGraphics) {
        // Compared against the grid-snapped point; later matches win.
        const double px = x;
        // These copies stay fixed while matches overwrite x and y, so one match does not shift the
        // test for the next. When only detecting, they equal the original point, because the grid
        // step left x and y alone.
        const double py = y;
        for (const SnapReference &ref : references) {
            const QRectF &b = ref.box;
            const struct
            {
                const char *type;
                const char *position;
                double value;
                bool horizontal;
            } keys[] = {
                {"edge", "left", b.left(), true},
                {"edge", "right", b.left() + b.width(), true},
                {"edge", "top", b.top(), false},
                {"edge", "bottom", b.top() + b.height(), false},
                {"center", "centerX", b.center().x(), true},
                {"center", "centerY", b.center().y(), false},
            };
            for (const auto &key : keys) {
                const double coordinate = key.horizontal ? px : py;
                if (std::abs(coordinate - key.value) > distance)
                    continue;
                (key.horizontal ? x : y) = key.value;
                // Targets accumulate even when a later one overrides the coordinate: x = 47 goes
                // to grid 40, then a left edge at 45 makes it 45, and both targets are listed.
                result.targets.push_back({QLatin1String(key.type), QLatin1String(key.position), key.value, ref.id});
            }
        }
    }
    if (moveToGrid)
        result.point = {x, y};
    return result;
}

SnapResult GridSnapManager::snapPosition(QPointF point, const std::vector<SnapReference> &references) const
{
    if (!m_config.enabled)
        return {point, {}};
    return snap(point, references, true);
}

std::vector<SnapTarget> GridSnapManager::detectSnapTargets(QPointF point,
                                                           const std::vector<SnapReference> &references) const
{
    return snap(point, references, false).targets;
}

GridLines GridSnapManager::getGridLines(const QRectF &bounds) const
{
    GridLines lines;
    const double size = m_config.gridSize;
    // A rectangle without positive width and height is not valid in Qt and yields no lines.
    if (!(size > 0) || !bounds.isValid())
        return lines;
    // Bounded so a tiny grid over a huge area cannot exhaust memory.
    constexpr int kMaxLines = 10000;
    // Rounding down starts at the grid line on or before the left edge, also for negative
    // coordinates: bounds from -5 to 45 with size 20 give -20, 0, 20 and 40.
    for (double x = std::floor(bounds.x() / size) * size;
         x <= bounds.x() + bounds.width() && int(lines.vertical.size()) < kMaxLines; x += size)
        lines.vertical.push_back(x);
    for (double y = std::floor(bounds.y() / size) * size;
         y <= bounds.y() + bounds.height() && int(lines.horizontal.size()) < kMaxLines; y += size)
        lines.horizontal.push_back(y);
    return lines;
}

} // namespace velmora
