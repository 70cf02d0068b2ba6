#pragma once

#include "core/chart/chart_model.h"

#include <QRectF>

class QPainter;

namespace velmora::chart {

// Pies (and donuts) with labels and legend; dials with bands, ticks, needle and value.
class RoundChartPainter
{
public:
    static void paintPie(QPainter &painter, const QRectF &box, const PieChart &chart);
    static void paintGauge(QPainter &painter, const QRectF &box, const GaugeChart &gauge);
};

} // namespace velmora::chart
