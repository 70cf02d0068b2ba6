#pragma once

#include "core/chart/chart_model.h"

#include <QRectF>

class QPainter;

namespace velmora::chart {

// A grid of cells coloured between two colours by value (row-major values;
// missing or NaN cells stay empty).
struct HeatMapChart
{
    int rows = 1;
    int columns = 1;
    std::vector<double> values;
    QColor low = QColor("#E6F7FF");
    QColor high = QColor("#F5222D");
    bool labels = true;
    QString title;
    ChartTheme theme;
};

class HeatMapPainter
{
public:
    static void paint(QPainter &painter, const QRectF &box, const HeatMapChart &chart);
    // The colour of a value between the chart's lowest and highest value.
    static QColor mix(const QColor &low, const QColor &high, double t);
};

} // namespace velmora::chart
