#pragma once

#include "core/chart/chart_model.h"

#include <QRectF>

class QPainter;

namespace velmora::chart {

struct LegendEntry
{
    QString label;
    QColor color;
};

// What every chart has around its plot: background, title on top and the
// legend row at the bottom. Answers the area left for the plot.
QRectF paintFrame(QPainter &painter, const QRectF &box, const ChartTheme &theme, const QString &title,
                  const std::vector<LegendEntry> &legend);

// A short text centred on a point, in the theme's text colour and font.
void paintCentredText(QPainter &painter, const QPointF &centre, const QString &text, const QColor &color,
                      const QFont &font);

} // namespace velmora::chart
