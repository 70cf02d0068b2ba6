/*
 * Paints pies, donuts and dials. Both painters save the painter's state, let paintFrame draw the
 * title and return the remaining plot area, and work in degrees counted counter-clockwise from
 * three o'clock, so a clockwise sweep is negative. onCircle and square turn a centre, radius and
 * angle into the points and boxes that the drawing calls need. The painter state is restored on
 * each way out that follows the save.
 */
#include "core/chart/round_chart_painter.h"

#include "core/chart/chart_frame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora::chart {
namespace {

// The sine is subtracted because y grows downward on the screen: 90 degrees gives the point
// straight above the centre.
QPointF onCircle(const QPointF &centre, double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

QRectF square(const QPointF &centre, double radius)
{
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

} // namespace

void RoundChartPainter::paintPie(QPainter &painter, const QRectF &box, const PieChart &chart)
{
    if (box.width() < 8 || box.height() < 8)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::vector<LegendEntry> legend;
    double total = 0;
    for (size_t i = 0; i < chart.slices.size(); ++i) {
        const PieSlice &slice = chart.slices[i];
        // Slices that are negative, zero or not finite add nothing to the total, and the drawing
        // loop skips them by the same test, so the drawn shares fill the whole turn. They still
        // get a legend entry, and both loops take the colour by slice index, so legend and slices
        // match.
        if (std::isfinite(slice.value) && slice.value > 0)
            total += slice.value;
        if (chart.legend)
            legend.push_back({slice.label, slice.color.value_or(chart.theme.seriesColor(i))});
    }
    const QRectF plot = paintFrame(painter, box, chart.theme, chart.title, legend);
    const QPointF centre = plot.center();
    const double radius = std::max(1.0, std::min(plot.width(), plot.height()) / 2 - (chart.labels ? 14 : 2));
    // The cap of 0.95 keeps a visible ring even when the ratio is 1 or more.
    const double inner = radius * std::clamp(chart.innerRatio, 0.0, 0.95);
    if (total <= 0) {
        // Nothing to share out: the empty ring.
        painter.setPen(QPen(chart.theme.grid, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
        painter.restore();
        return;
    }
    // Slices start at twelve o'clock.
    double angle = 90;
    const QFontMetricsF fm(chart.theme.font);
    for (size_t i = 0; i < chart.slices.size(); ++i) {
        const PieSlice &slice = chart.slices[i];
        if (!std::isfinite(slice.value) || slice.value <= 0)
            continue;
        // Clockwise share of the turn: values 1 and 3 give -90 and -270 degrees, so the first
        // slice runs from 90 to 0.
        const double sweep = -slice.value / total * 360;
        QPainterPath path;
        // Without this move the path would start at the origin and draw a line from there to the
        // arc.
        path.arcMoveTo(square(centre, radius), angle);
        path.arcTo(square(centre, radius), angle, sweep);
        // The inner arc runs backwards from where the outer one ended. arcTo joins the two with a
        // straight edge, and closing the path adds the other edge. A full pie goes to the centre
        // instead.
        if (inner > 0)
            path.arcTo(square(centre, inner), angle + sweep, -sweep);
        else
            path.lineTo(centre);
        path.closeSubpath();
        // The outline in the background colour separates neighbouring slices. A fully transparent
        // background would show no line, so white stands in.
        painter.setPen(QPen(chart.theme.background.alpha() > 0 ? chart.theme.background : QColor(Qt::white), 1));
        painter.setBrush(slice.color.value_or(chart.theme.seriesColor(i)));
        painter.drawPath(path);
        // Slices of 12 degrees or less, about 3.3 percent, have too little room for a label.
        // Dividing degrees by 3.6 gives percent, so 90 becomes 25%.
        if (chart.labels && std::abs(sweep) > 12) {
            const QString text = QString::number(std::abs(sweep) / 3.6, 'f', 0) + QLatin1Char('%');
            // The label sits halfway through the ring of a donut, or at 0.6 of the radius in a
            // full pie, where the slice is wider than at its middle.
            paintCentredText(painter, onCircle(centre, (radius + inner) / 2 + (inner > 0 ? 0 : radius * 0.1), angle + sweep / 2),
                             text, Qt::white, chart.theme.font);
        }
        angle += sweep;
    }
    painter.restore();
}

void RoundChartPainter::paintGauge(QPainter &painter, const QRectF &box, const GaugeChart &gauge)
{
    if (box.width() < 8 || box.height() < 8)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF plot = paintFrame(painter, box, gauge.theme, gauge.title, {});
    const QPointF centre = plot.center() + QPointF(0, plot.height() * 0.06);
    const double radius = std::max(4.0, std::min(plot.width(), plot.height()) / 2 - 4);
    // An empty or reversed scale gets a span of 1, so the division in angleOf stays defined.
    const double span = gauge.max > gauge.min ? gauge.max - gauge.min : 1;
    const double sweep = gauge.endAngle - gauge.startAngle;
    // Clamping keeps the needle and the bands on the dial when a value lies outside the scale.
    // With the default angles and a scale of 0 to 100, 50 gives 225 - 135 = 90, straight up.
    const auto angleOf = [&](double v) {
        return gauge.startAngle + std::clamp((v - gauge.min) / span, 0.0, 1.0) * sweep;
    };
    const double band = std::max(3.0, radius * 0.12);
    // A pen paints half its width on either side of the line, so pulling the ring in by half a
    // band puts its outer edge exactly on the radius.
    const QRectF ring = square(centre, radius - band / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(gauge.trackColor, band, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arc angles in sixteenths of a degree.
    painter.drawArc(ring, int(gauge.startAngle * 16), int(sweep * 16));
    // The threshold bands on the outer ring, the value's fill inside them.
    const double value = std::isfinite(gauge.value) ? gauge.value : gauge.min;
    painter.setPen(QPen(gauge.colorFor(value), band, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, int(gauge.startAngle * 16), int((angleOf(value) - gauge.startAngle) * 16));
    const auto markBand = [&](std::optional<double> from, double to, const QColor &color) {
        if (!from)
            return;
        painter.setPen(QPen(color, std::max(2.0, band / 3), Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(square(centre, radius), int(angleOf(*from) * 16), int((angleOf(to) - angleOf(*from)) * 16));
    };
    // The warning band ends where danger begins, or at the maximum if no danger limit is set. On a
    // default dial, limits of 70 and 90 give a band from 36 to -18 degrees.
    markBand(gauge.warning, gauge.danger.value_or(gauge.max), gauge.warningColor);
    markBand(gauge.danger, gauge.max, gauge.dangerColor);

    QFont small = gauge.theme.font;
    small.setPixelSize(std::max(7, int(radius * 0.11)));
    // This is the number of intervals, so 10 draws eleven marks. The lower bound of 1 also
    // protects the division by ticks.
    const int ticks = std::clamp(gauge.ticks, 1, 50);
    for (int i = 0; i <= ticks; ++i) {
        const double v = gauge.min + span * i / ticks;
        const double a = angleOf(v);
        painter.setPen(QPen(gauge.theme.axis, 1));
        painter.drawLine(onCircle(centre, radius - band - 2, a), onCircle(centre, radius - band - 2 - radius * 0.08, a));
        // Small dials keep the marks but drop the numbers. A decimal is shown only when marks are
        // less than 1 apart, such as 0.5 for a span of 5 in ten steps.
        if (radius > 40)
            paintCentredText(painter, onCircle(centre, radius - band - radius * 0.22, a),
                             QString::number(v, 'f', span / ticks < 1 ? 1 : 0), gauge.theme.text, small);
    }
    // Needle and cap.
    const QPointF tip = onCircle(centre, radius * 0.68, angleOf(value));
    painter.setPen(QPen(gauge.theme.text, std::max(1.5, radius * 0.025), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, tip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gauge.theme.text);
    painter.drawEllipse(centre, radius * 0.05, radius * 0.05);
    QFont big = gauge.theme.font;
    big.setPixelSize(std::max(8, int(radius * 0.17)));
    big.setBold(true);
    // A value that is not finite leaves the needle at the minimum, so the dashes are what tells it
    // from a real minimum reading.
    const QString text = std::isfinite(gauge.value)
                             ? QString::number(gauge.value, 'f', std::clamp(gauge.decimals, 0, 6)) + gauge.unit
                             : QStringLiteral("--");
    paintCentredText(painter, centre + QPointF(0, radius * 0.4), text, gauge.colorFor(value), big);
    painter.restore();
}

} // namespace velmora::chart
