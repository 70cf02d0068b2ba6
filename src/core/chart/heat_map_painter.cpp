/*
 * Draws a grid of coloured cells inside the chart frame. paint scans the values for the lowest and
 * highest finite one, then goes through the cells row by row and turns each value into a position
 * from 0 to 1 between those two, which mix blends into a colour.
 */
#include "core/chart/heat_map_painter.h"

#include "core/chart/chart_frame.h"

#include <QPainter>

#include <cmath>

namespace velmora::chart {

QColor HeatMapPainter::mix(const QColor &low, const QColor &high, double t)
{
    // A position that is not finite counts as 0 and so gives the low colour.
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0;
    return QColor::fromRgbF(float(low.redF() + (high.redF() - low.redF()) * t),
                            float(low.greenF() + (high.greenF() - low.greenF()) * t),
                            float(low.blueF() + (high.blueF() - low.blueF()) * t),
                            float(low.alphaF() + (high.alphaF() - low.alphaF()) * t));
}

void HeatMapPainter::paint(QPainter &painter, const QRectF &box, const HeatMapChart &chart)
{
    if (box.width() < 8 || box.height() < 8)
        return;
    painter.save();
    const QRectF plot = paintFrame(painter, box, chart.theme, chart.title, {});
    const int rows = std::clamp(chart.rows, 1, 200), columns = std::clamp(chart.columns, 1, 200);
    // Opposite infinities let the first finite value set both ends. With no finite value they stay
    // as they are, but then no cell gets as far as the blend.
    double lo = INFINITY, hi = -INFINITY;
    for (const double v : chart.values)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const double cw = plot.width() / columns, ch = plot.height() / rows;
    QFont font = chart.theme.font;
    font.setPixelSize(std::max(6, int(std::min(ch * 0.4, cw * 0.3))));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // One pixel less in width and height leaves a thin line between neighbouring cells.
            const QRectF cell(plot.left() + c * cw, plot.top() + r * ch, cw - 1, ch - 1);
            const size_t i = size_t(r) * size_t(columns) + size_t(c);
            // A list shorter than the grid leaves the remaining cells without a value, and they
            // are painted like NaN cells.
            const double v = i < chart.values.size() ? chart.values[i] : NAN;
            if (!std::isfinite(v)) {
                painter.fillRect(cell, chart.theme.grid);
                continue;
            }
            // With values from 10 to 30, a 15 sits at 0.25. If all values are equal there is no
            // range to divide by, and the middle colour is used.
            const QColor fill = mix(chart.low, chart.high, hi > lo ? (v - lo) / (hi - lo) : 0.5);
            painter.fillRect(cell, fill);
            if (chart.labels && ch >= 12 && cw >= 18)
                paintCentredText(painter, cell.center(), QString::number(v, 'g', 4),
                                 fill.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white), font);
        }
    painter.restore();
}

} // namespace velmora::chart
