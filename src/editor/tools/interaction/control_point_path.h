#pragma once

#include "core/graphics/base_graphic.h"

#include <QJsonArray>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace velmora {

// The editable points of a graphic that keeps a `points` list ({x, y} items)
// in its custom properties, such as a polyline or a pipe. Points are stored
// relative to the graphic's top-left corner, so they travel with the graphic;
// this class converts them to and from page units, the graphic's rotation included.
class ControlPointPath
{
public:
    static constexpr int MIN_POINTS = 2;
    // Bounds for an untrusted list: longer ones are not offered for editing.
    static constexpr int MAX_POINTS = 10000;

    // None unless the graphic holds at least two well-formed points.
    static std::optional<ControlPointPath> of(const BaseGraphic &graphic);
    // The stored list of a graphic record (as toJSON() gives it).
    static QJsonArray pointsOf(const QJsonObject &record);
    // Writes `points` (a stored list) with every point scaled about the box's corner.
    static void writeScaled(BaseGraphic &graphic, const QJsonArray &points, double sx, double sy);

    int size() const { return int(m_local.size()); }
    QPointF pagePoint(int index) const;
    std::vector<QPointF> pagePoints() const;
    // The top-most point within `tolerance` page units, or -1.
    int pointAt(QPointF page, double tolerance) const;
    // Where a point on a segment would be inserted (the index after the
    // segment's first point), or -1 when no segment is that near.
    int segmentAt(QPointF page, double tolerance) const;

    // Writers: each changes the graphic's stored points.
    void movePoint(BaseGraphic &graphic, int index, QPointF page);
    void insertPoint(BaseGraphic &graphic, int index, QPointF page);
    // Grows the box of an unrotated graphic so every point lies inside it,
    // never smaller than `startBox`, and shifts the points to match.
    void fitBox(BaseGraphic &graphic, const QRectF &startBox);

private:
    QPointF toPage(QPointF local) const;
    QPointF toLocal(QPointF page) const;
    void write(BaseGraphic &graphic) const;

    std::vector<QPointF> m_local;
    QRectF m_box;
    double m_rotation = 0;
};

} // namespace velmora
