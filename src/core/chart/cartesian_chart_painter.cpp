/*
 * Draws a chart in steps that build on each other. paint() settles the horizontal window first,
 * reduces long series to it, derives the value range from what is left, then picks the value ticks
 * and shrinks the plot by the room their labels need. The resulting Scales go to paintAxes() and
 * then to paintBars() or paintSeries(), which place everything through px() and py(). Pixel
 * positions are final only after the plot has been shrunk, so nothing may be placed by them
 * earlier.
 */
#include "core/chart/cartesian_chart_painter.h"

#include "core/chart/chart_frame.h"
#include "core/chart/chart_scale.h"
#include "core/chart/decimation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora::chart {

// Value to pixel in both directions; for horizontal bars the value axis runs along x.
struct CartesianChartPainter::Scales
{
    // Read anew at each conversion, so shrinking the plot moves all later results of px() and
    // py().
    QRectF plot;
    double x0 = 0, x1 = 1;
    Ticks y;
    Ticks x;
    bool swapped = false;
    // Takes a value when swapped, otherwise an x position or category index. With the plot's left
    // at 100, a width of 200 and a window of 0 to 10, 5 lands on 200. Both ranges must have a
    // length above zero.
    double px(double v) const
    {
        return swapped ? plot.left() + (v - y.min) / (y.max - y.min) * plot.width()
                       : plot.left() + (v - x0) / (x1 - x0) * plot.width();
    }
    // Pixels grow downwards, so values are measured up from the bottom. When swapped, this takes a
    // category index instead and counts from the top, which puts the first category uppermost.
    double py(double v) const
    {
        return swapped ? plot.top() + (v - x0) / (x1 - x0) * plot.height()
                       : plot.bottom() - (v - y.min) / (y.max - y.min) * plot.height();
    }
};

namespace {

QColor colorOf(const CartesianChart &chart, size_t i)
{
    // The legend and the drawing both ask here, so a series has the same colour in both.
    return chart.series[i].color.value_or(chart.theme.seriesColor(i));
}

// A series with more values than there are category names still gets a slot for each value;
// xLabel() then numbers the unnamed ones.
size_t categoryCount(const CartesianChart &chart)
{
    size_t n = size_t(chart.categories.size());
    for (const Series &s : chart.series)
        n = std::max(n, s.y.size());
    return n;
}

// The data's x range: the series are ascending, so their ends bound it.
std::pair<double, double> dataXRange(const CartesianChart &chart)
{
    // Without any points the range stays inverted and infinite, which paint() detects with
    // isfinite() and replaces by 0 to 1.
    double lo = INFINITY, hi = -INFINITY;
    for (const Series &s : chart.series) {
        // Where x and y differ in length, only the part that has both counts.
        const size_t n = std::min(s.x.size(), s.y.size());
        if (n == 0)
            continue;
        lo = std::min(lo, s.x.front());
        hi = std::max(hi, s.x[n - 1]);
    }
    return {lo, hi};
}

void addRange(double &lo, double &hi, const std::vector<QPointF> &points)
{
    for (const QPointF &p : points)
        if (std::isfinite(p.y())) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
}

QString xLabel(const CartesianChart &chart, const Ticks &t, double v)
{
    if (chart.xAxis == AxisKind::Time)
        return timeTickLabel(v, t.step);
    if (chart.xAxis == AxisKind::Category) {
        // Indices start at 0 but the fallback number at 1, so index 3 without a name is shown as
        // 4.
        const qsizetype i = qsizetype(std::llround(v));
        return i >= 0 && i < chart.categories.size() ? chart.categories[i] : QString::number(i + 1);
    }
    return valueTickLabel(v, t.step);
}

// A dense run (decimated columns zig-zag up and down) strokes far faster as
// separate square-capped segments than as one self-overlapping round-joined
// polyline; a sparse one keeps its round joins.
void strokeRun(QPainter &painter, const QPolygonF &run, double plotWidth)
{
    // The run must not be empty, as front() is read here; paintSeries() skips empty runs. A lone
    // point has no line to stroke and is drawn as a dot.
    if (run.size() < 2) {
        painter.drawPoint(run.front());
        return;
    }
    if (run.size() < plotWidth) {
        painter.drawPolyline(run);
        return;
    }
    // The changed cap stays on the painter; paintSeries() sets a fresh pen for each run, so it
    // does not carry over.
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    std::vector<QLineF> segments;
    segments.reserve(size_t(run.size()));
    for (qsizetype i = 1; i < run.size(); ++i)
        segments.emplace_back(run[i - 1], run[i]);
    painter.drawLines(segments.data(), int(segments.size()));
}

} // namespace

void CartesianChartPainter::paint(QPainter &painter, const QRectF &box, const CartesianChart &chart)
{
    if (box.width() < 8 || box.height() < 8)
        return;
    // Pairs with a restore on each way out below, including the early return for a plot that
    // became too small.
    painter.save();
    std::vector<LegendEntry> legend;
    if (chart.legend)
        for (size_t i = 0; i < chart.series.size(); ++i)
            if (!chart.series[i].name.isEmpty())
                legend.push_back({chart.series[i].name, colorOf(chart, i)});
    Scales s;
    s.plot = paintFrame(painter, box, chart.theme, chart.title, legend);
    const bool bars = chart.kind == SeriesKind::Bar;
    s.swapped = bars && chart.horizontal;

    // The x window first: decimation works on it, and the value range follows from what is shown.
    if (bars || chart.xAxis == AxisKind::Category) {
        // Half a unit on either side centres each whole index in its own band: three categories
        // span -0.5 to 2.5. No categories at all still give a window one unit wide.
        s.x0 = -0.5;
        s.x1 = std::max<double>(1, double(categoryCount(chart))) - 0.5;
    } else {
        const auto [lo, hi] = dataXRange(chart);
        s.x0 = chart.xMin.value_or(std::isfinite(lo) ? lo : 0);
        s.x1 = chart.xMax.value_or(std::isfinite(hi) ? hi : 1);
        // A single point, or limits in the wrong order, would leave no width and make px() divide
        // by zero or run backwards, so the window is widened from its start.
        if (!(s.x1 > s.x0))
            s.x1 = s.x0 + (chart.xAxis == AxisKind::Time ? 60000 : 1);
    }
    const QFontMetricsF fm(chart.theme.font);
    // Counted before the labels take their share, so the series may keep slightly more columns
    // than the final plot has pixels.
    const int columns = std::max(1, int(s.plot.width()));
    std::vector<std::vector<QPointF>> points;
    double lo = INFINITY, hi = -INFINITY;
    for (const Series &series : chart.series) {
        if (bars) {
            for (const double v : series.y)
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            continue;
        }
        // One entry is added per series, even if it holds no points, because paintSeries() uses
        // the same index to find the colour.
        points.push_back(decimateMinMax(series.x, series.y, s.x0, s.x1, columns));
        addRange(lo, hi, points.back());
    }
    // Bars and area fills grow from zero, so zero joins the data range. Limits set on the chart
    // still override this just below.
    if (bars || chart.kind == SeriesKind::Area) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // The tick count follows the length of the value axis, at about one tick per two and a half
    // text heights: 200 pixels with text 16 high give 5.
    const double valueLength = s.swapped ? s.plot.width() : s.plot.height();
    s.y = niceTicks(chart.yMin.value_or(lo), chart.yMax.value_or(hi),
                    std::clamp(int(valueLength / (fm.height() * 2.5)), 2, 10));

    // Room for the labels, then the final plot.
    double yLabelWidth = 0;
    for (const double v : s.y.values)
        yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(valueTickLabel(v, s.y.step)));
    // Horizontal bars have the category names on the left, so the margin must fit the widest of
    // them.
    if (s.swapped) {
        for (const QString &c : chart.categories)
            yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(c));
    }
    // The left margin comes from the labels just measured, the bottom one holds a row of labels,
    // and the top one grows if the value axis has a name.
    s.plot.adjust(yLabelWidth + 6, chart.yLabel.isEmpty() ? 4 : fm.height() + 6, -8, -(fm.height() + 4));
    if (s.plot.width() < 4 || s.plot.height() < 4) {
        painter.restore();
        return;
    }
    // Bars and category axes leave these ticks empty; paintAxes() makes their positions from the
    // indices.
    if (!s.swapped && !bars && chart.xAxis != AxisKind::Category)
        s.x = chart.xAxis == AxisKind::Time
                  ? timeTicks(s.x0, s.x1, std::max(2, int(s.plot.width() / (fm.horizontalAdvance(QStringLiteral("00:00:00")) + 16))))
                  : niceTicks(s.x0, s.x1, std::max(2, int(s.plot.width() / 70)));
    paintAxes(painter, s, chart);
    painter.save();
    // Limits set on the chart can put data outside the plot. The extra pixel keeps lines that run
    // along the edge from being cut.
    painter.setClipRect(s.plot.adjusted(-1, -1, 1, 1));
    if (bars)
        paintBars(painter, s, chart);
    else
        paintSeries(painter, s, chart, points);
    painter.restore();
    painter.restore();
}

void CartesianChartPainter::paintAxes(QPainter &painter, const Scales &s, const CartesianChart &chart)
{
    const ChartTheme &t = chart.theme;
    const QFontMetricsF fm(t.font);
    painter.setFont(t.font);
    QPen grid(t.grid, 1);
    // A cosmetic pen keeps its width of one pixel even if the painter is scaled.
    grid.setCosmetic(true);
    // Value ticks: grid lines across the plot.
    for (const double v : s.y.values) {
        const QString label = valueTickLabel(v, s.y.step);
        painter.setPen(grid);
        if (s.swapped) {
            const double x = s.px(v);
            painter.drawLine(QPointF(x, s.plot.top()), QPointF(x, s.plot.bottom()));
            painter.setPen(t.text);
            // Text is placed by its baseline, so the ascent is added to bring its top below the
            // axis.
            painter.drawText(QPointF(x - fm.horizontalAdvance(label) / 2, s.plot.bottom() + fm.ascent() + 3), label);
        } else {
            const double y = s.py(v);
            painter.drawLine(QPointF(s.plot.left(), y), QPointF(s.plot.right(), y));
            painter.setPen(t.text);
            painter.drawText(QPointF(s.plot.left() - 6 - fm.horizontalAdvance(label), y + fm.ascent() / 2 - 1),
                             label);
        }
    }
    // Category or x ticks along the other axis.
    painter.setPen(t.text);
    const bool categories = chart.kind == SeriesKind::Bar || chart.xAxis == AxisKind::Category;
    std::vector<double> xs = s.x.values;
    if (categories) {
        xs.clear();
        const double room = s.swapped ? s.plot.height() / fm.height() : s.plot.width() / 40;
        // Gets the category count back from the window's end: 2.5 gives 3.
        const int n = int(std::lround(s.x1 + 0.5));
        // Thins the labels to the room there is: 50 categories across 400 pixels have room for 10,
        // so each fifth one is labelled.
        const int every = std::max(1, int(std::ceil(n / std::max(1.0, room))));
        for (int i = 0; i < n; i += every)
            xs.push_back(i);
    }
    for (const double v : xs) {
        const QString label = xLabel(chart, s.x, v);
        if (s.swapped)
            painter.drawText(QPointF(s.plot.left() - 6 - fm.horizontalAdvance(label), s.py(v) + fm.ascent() / 2 - 1),
                             label);
        else
            painter.drawText(QPointF(s.px(v) - fm.horizontalAdvance(label) / 2, s.plot.bottom() + fm.ascent() + 3),
                             label);
    }
    QPen axis(t.axis, 1);
    axis.setCosmetic(true);
    painter.setPen(axis);
    painter.drawLine(s.plot.bottomLeft(), s.plot.bottomRight());
    painter.drawLine(s.plot.bottomLeft(), s.plot.topLeft());
    if (!chart.yLabel.isEmpty()) {
        // The value axis' name sits above it, where the room was kept.
        painter.setPen(t.text);
        painter.drawText(QPointF(s.plot.left() - 6, s.plot.top() - 4 - fm.descent()), chart.yLabel);
    }
}

void CartesianChartPainter::paintSeries(QPainter &painter, const Scales &s, const CartesianChart &chart,
                                        const std::vector<std::vector<QPointF>> &points)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // If zero lies outside the value range, the fill ends at the nearer edge: for 5 to 10 that is
    // the bottom, at 5.
    const double baseline = s.py(std::clamp(0.0, s.y.min, s.y.max));
    for (size_t i = 0; i < points.size(); ++i) {
        const QColor color = colorOf(chart, i);
        // Runs of finite points, split at the gaps.
        std::vector<QPolygonF> runs(1);
        for (const QPointF &p : points[i]) {
            if (!std::isfinite(p.y())) {
                // Several gaps in a row open just one new run. A gap at the end leaves an empty
                // run behind, which the loop below skips.
                if (!runs.back().isEmpty())
                    runs.emplace_back();
                continue;
            }
            runs.back().append(QPointF(s.px(p.x()), s.py(p.y())));
        }
        for (const QPolygonF &run : runs) {
            if (run.isEmpty())
                continue;
            if (chart.kind == SeriesKind::Scatter) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                for (const QPointF &p : run)
                    painter.drawEllipse(p, chart.pointRadius, chart.pointRadius);
                continue;
            }
            // Closes the shape by going down to the baseline under the last point and back under
            // the first. A single point encloses no area.
            if (chart.kind == SeriesKind::Area && run.size() > 1) {
                QPolygonF area = run;
                area.append(QPointF(run.back().x(), baseline));
                area.append(QPointF(run.front().x(), baseline));
                QColor fill = color;
                fill.setAlphaF(0.25);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawPolygon(area);
            }
            painter.setPen(QPen(color, chart.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            strokeRun(painter, run, s.plot.width());
            // Markers appear only if the run leaves about four pixels of plot width per point;
            // closer together they would merge.
            if (chart.showPoints && run.size() <= s.plot.width() / 4) {
                painter.setBrush(color);
                for (const QPointF &p : run)
                    painter.drawEllipse(p, chart.pointRadius, chart.pointRadius);
            }
        }
    }
}

void CartesianChartPainter::paintBars(QPainter &painter, const Scales &s, const CartesianChart &chart)
{
    const size_t groups = chart.series.size();
    if (groups == 0)
        return;
    // The pixels that one category takes up. With 300 pixels for three categories, a ratio of 0.8
    // and two series, the band is 100, each bar is 40 wide and the offsets are -40 and 0.
    const double band = s.swapped ? s.plot.height() / (s.x1 - s.x0) : s.plot.width() / (s.x1 - s.x0);
    const double ratio = std::clamp(chart.barWidthRatio, 0.05, 1.0);
    const double barWidth = band * ratio / double(groups);
    // Bars start at the nearest visible value if zero is out of range.
    const double zero = std::clamp(0.0, s.y.min, s.y.max);
    for (size_t g = 0; g < groups; ++g) {
        const QColor color = colorOf(chart, g);
        const std::vector<double> &ys = chart.series[g].y;
        for (size_t i = 0; i < ys.size(); ++i) {
            // A missing value leaves its slot empty; the others keep their places because the
            // position comes from the index.
            if (!std::isfinite(ys[i]))
                continue;
            const double offset = -band * ratio / 2 + barWidth * double(g);
            QRectF bar;
            if (s.swapped) {
                const double top = s.py(double(i)) + offset;
                // Negative values put the corners in reverse order, which normalized() straightens
                // out so that the width and height are positive.
                bar = QRectF(QPointF(s.px(zero), top), QPointF(s.px(ys[i]), top + barWidth)).normalized();
            } else {
                const double left = s.px(double(i)) + offset;
                bar = QRectF(QPointF(left, s.py(ys[i])), QPointF(left + barWidth, s.py(zero))).normalized();
            }
            painter.fillRect(bar, color);
        }
    }
}

} // namespace velmora::chart
