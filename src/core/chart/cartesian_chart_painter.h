#pragma once

#include "core/chart/chart_model.h"

#include <QPointF>
#include <QRectF>

class QPainter;

namespace velmora::chart {

// Paints line, area, bar and scatter charts with their axes, grid and legend.
// Long series are decimated to the plot's pixel columns before painting.
class CartesianChartPainter
{
public:
    static void paint(QPainter &painter, const QRectF &box, const CartesianChart &chart);

private:
    struct Scales;
    static void paintAxes(QPainter &painter, const Scales &s, const CartesianChart &chart);
    static void paintSeries(QPainter &painter, const Scales &s, const CartesianChart &chart,
                            const std::vector<std::vector<QPointF>> &points);
    static void paintBars(QPainter &painter, const Scales &s, const CartesianChart &chart);
};

} // namespace velmora::chart
