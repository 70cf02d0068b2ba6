#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace velmora {

struct GridSnapConfig
{
    bool enabled = true;
    double gridSize = 20;
    double snapDistance = 8;
    bool snapToGrid = true;
    bool snapToGraphics = true;
    bool showGridLines = true;
};

// Where a coordinate was pulled to: type "grid" | "edge" | "center", position
// "left" | "right" | "top" | "bottom" | "centerX" | "centerY", in page units.
struct SnapTarget
{
    QString type;
    QString position;
    double value = 0;
    QString graphicId;
    bool operator==(const SnapTarget &) const = default;
};

// A mark where a drag was pulled: "grid", "edge", "center" or "guide", at a
// page point on the dragged box.
struct SnapIndicator
{
    QString type;
    QPointF at;
    bool operator==(const SnapIndicator &) const = default;
};

struct SnapReference
{
    QString id;
    QRectF box;
};

struct SnapResult
{
    QPointF point;
    std::vector<SnapTarget> targets;
};

struct GridLines
{
    std::vector<double> vertical;
    std::vector<double> horizontal;
};

// Snaps points to the grid and to reference boxes. Stateless apart from its
// configuration, so it holds no graphic between calls.
class GridSnapManager
{
public:
    void setConfig(const GridSnapConfig &config) { m_config = config; }
    const GridSnapConfig &getConfig() const { return m_config; }

    SnapResult snapPosition(QPointF point, const std::vector<SnapReference> &references = {}) const;
    std::vector<SnapTarget> detectSnapTargets(QPointF point, const std::vector<SnapReference> &references = {}) const;
    GridLines getGridLines(const QRectF &bounds) const;

    // The nearest grid multiple without capture distance (the canvas drag's rounding).
    static double roundToGrid(double value, double gridSize);

private:
    SnapResult snap(QPointF point, const std::vector<SnapReference> &references, bool moveToGrid) const;

    GridSnapConfig m_config;
};

} // namespace velmora
