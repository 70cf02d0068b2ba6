/*
 * Draws industrial shapes (pipes, flanges, tanks, valves, gauges, lamps) by building paths and
 * handing them to the PaintContext. Colours travel as strings: shade resolves a theme token and
 * shifts the channels, and the context resolves the result when it is used in a gradient. The
 * larger shapes are layered from smaller ones, with drawMetallicRect as the usual body, so the
 * order of calls decides what covers what. Changes to line style, clip or transform are wrapped in
 * save and restore, but the plain fill helpers set the fill without restoring it.
 */
#include "core/draw/draw_context.h"

#include "core/base/js_number.h"
#include "core/draw/color_utils.h"
#include "core/draw/draw_pipeline.h"
#include "core/draw/theme_color_resolver.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// Compares these two spellings only, as a shortcut. Other spellings of a fully transparent colour
// take the normal drawing path.
bool drawsNothing(const QString &color)
{
    return color == QLatin1String("transparent") || color == QLatin1String("#00000000");
}

QPainterPath discPath(const QPointF &centre, double radius)
{
    QPainterPath p;
    p.addEllipse(centre, radius, radius);
    return p;
}

// A bar of the given thickness from a to b, as a closed polygon.
QPainterPath barPath(const QPointF &a, const QPointF &b, double thickness)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    QPainterPath p;
    // Points that coincide have no direction, and the division by len below would fail, so the
    // path stays empty.
    if (len <= 0)
        return p;
    // A normal half the thickness long. From (0, 0) to (10, 0) with thickness 4 it is (0, 2), and
    // the corners are (0, 2), (10, 2), (10, -2) and (0, -2).
    const QPointF n(-d.y() / len * thickness / 2, d.x() / len * thickness / 2);
    p.moveTo(a + n);
    p.lineTo(b + n);
    p.lineTo(b - n);
    p.lineTo(a - n);
    p.closeSubpath();
    return p;
}

} // namespace

QString DrawContext::shade(const QString &color, double amount) const
{
    const QString resolved = ThemeColorResolver::resolve(color, m_ctx.tokenSource());
    const auto parsed = parseStoredColor(resolved);
    // Unreadable text goes back as it was passed in, not in its resolved form.
    if (!parsed)
        return color;
    const int delta = int(js::mathRound(amount * 255));
    QColor c = *parsed;
    // The result has eight digits even for a six-digit input: "#95A5A6" with -0.2 moves each
    // channel by -51 and gives "#627273FF".
    c.setRgb(std::clamp(c.red() + delta, 0, 255), std::clamp(c.green() + delta, 0, 255),
             std::clamp(c.blue() + delta, 0, 255), c.alpha());
    return toStoredColor(c);
}

void DrawContext::fillDisc(const QPointF &centre, double radius, const QString &color)
{
    m_ctx.setFillColor(color);
    m_ctx.fillPath(discPath(centre, radius));
}

void DrawContext::fillRoundedRect(const QRectF &rect, double radius, const QString &color)
{
    if (drawsNothing(color))
        return;
    m_ctx.setFillColor(color);
    m_ctx.fillPath(DrawPipeline::roundedRectPath(rect, radius));
}

void DrawContext::strokeRoundedRect(const QRectF &rect, double radius, const QString &color, double lineWidth)
{
    // Nothing is drawn for zero, which a Qt pen would treat as a one-pixel hairline.
    if (lineWidth <= 0)
        return;
    m_ctx.save();
    m_ctx.setStrokeColor(color);
    m_ctx.setLineWidth(lineWidth);
    m_ctx.strokePath(DrawPipeline::roundedRectPath(rect, radius));
    m_ctx.restore();
}

void DrawContext::drawText(const QString &text, double x, double y, const TextOptions &o)
{
    const QString color = !o.color.isEmpty() ? o.color
                                             : (m_isDark ? QStringLiteral("#FFFFFF") : QStringLiteral("#333333"));
    DrawPipeline::drawText(m_ctx, text, color,
                           DrawPipeline::fontString(o.fontSize, o.fontWeight, QString(), o.fontFamily), o.align,
                           o.baseline, x, y);
}

void DrawContext::drawPipe(const QRectF &rect, const PipeOptions &o)
{
    const QString flange = o.flangeColor.value_or(shade(o.color, -0.15));
    const bool vertical = o.orientation == QLatin1String("vertical");
    MetallicOptions body;
    body.baseColor = o.color;
    // The gradient runs across the pipe, not along it, which gives the rounded look; hence the
    // swapped direction.
    body.direction = vertical ? QStringLiteral("horizontal") : QStringLiteral("vertical");
    body.radius = o.radius;
    drawMetallicRect(rect, body);
    // Each flange gets at most half the pipe's length, so the two can't overlap: a pipe 6 long
    // with a flange width of 4 uses 3.
    const double fw = std::min(o.flangeWidth, (vertical ? rect.height() : rect.width()) / 2);
    if (fw <= 0)
        return;
    if (vertical) {
        fillRoundedRect(QRectF(rect.left(), rect.top(), rect.width(), fw), o.radius, flange);
        fillRoundedRect(QRectF(rect.left(), rect.bottom() - fw, rect.width(), fw), o.radius, flange);
    } else {
        fillRoundedRect(QRectF(rect.left(), rect.top(), fw, rect.height()), o.radius, flange);
        fillRoundedRect(QRectF(rect.right() - fw, rect.top(), fw, rect.height()), o.radius, flange);
    }
}

void DrawContext::drawFlange(const QPointF &centre, double radius, const FlangeOptions &o)
{
    fillDisc(centre, radius, o.color);
    fillDisc(centre, o.innerRadius.value_or(0.6 * radius), shade(o.color, -0.2));
    const QString bolt = o.boltColor.value_or(shade(o.color, -0.3));
    const double ring = 0.78 * radius;
    // Bolts are spread evenly, starting on the right; four of them sit at 0, 90, 180 and 270
    // degrees. The ring scales with the radius but the bolt size doesn't. With a count of 0 the
    // loop, and so the division, is never entered.
    for (int i = 0; i < o.boltCount; ++i) {
        const double a = 2 * M_PI * i / o.boltCount;
        fillDisc(centre + QPointF(std::cos(a) * ring, std::sin(a) * ring), 2, bolt);
    }
}

void DrawContext::drawMetallicRect(const QRectF &rect, const MetallicOptions &o)
{
    const bool horizontal = o.direction == QLatin1String("horizontal");
    QLinearGradient gradient(rect.topLeft(), horizontal ? rect.topRight() : rect.bottomLeft());
    if (!o.stops.isEmpty()) {
        for (const MetallicStop &stop : o.stops) {
            // On light a stop's value is used directly, on dark as 1 minus it, and positive
            // results are then divided by pi. A stop of 0.25 gives about 0.080 (20 steps per
            // channel) on light and 0.239 (61 steps) on dark; -0.15 on light stays as it is.
            double factor = m_isDark ? 1 - stop.lightenPercent : stop.lightenPercent;
            if (factor > 0)
                factor /= M_PI;
            // QGradient ignores positions outside 0..1, so the offset is clamped to keep the stop.
            gradient.setColorAt(std::clamp(stop.offset, 0.0, 1.0), m_ctx.resolveColor(shade(o.baseColor, factor)));
        }
    } else {
        gradient.setColorAt(0, m_ctx.resolveColor(shade(o.baseColor, 0.3)));
        gradient.setColorAt(0.5, m_ctx.resolveColor(o.baseColor));
        gradient.setColorAt(1, m_ctx.resolveColor(shade(o.baseColor, -0.2)));
    }
    m_ctx.setFillStyle(QBrush(gradient));
    m_ctx.fillPath(DrawPipeline::roundedRectPath(rect, o.radius));

    // Stays empty for an unknown or blank side, and a rectangle too small for the insets gives a
    // strip of zero or negative size; the test below skips both.
    QRectF strip;
    if (o.highlightSide == QLatin1String("left"))
        strip = QRectF(rect.x() + 2, rect.y() + 4, 6, rect.height() - 8);
    else if (o.highlightSide == QLatin1String("right"))
        strip = QRectF(rect.x() + rect.width() - 8, rect.y() + 4, 6, rect.height() - 8);
    else if (o.highlightSide == QLatin1String("top"))
        strip = QRectF(rect.x() + 4, rect.y() + 2, rect.width() - 8, 4);
    else if (o.highlightSide == QLatin1String("bottom"))
        strip = QRectF(rect.x() + 4, rect.y() + rect.height() - 8, rect.width() - 8, 4);
    if (strip.width() > 0 && strip.height() > 0)
        fillRoundedRect(strip, 2, shade(o.baseColor, m_isDark ? -0.1 : 0.2));
}

void DrawContext::drawStatusLight(const QPointF &centre, double radius, const StatusLightOptions &o)
{
    if (o.glowing) {
        m_ctx.save();
        // The blur grows with the lamp: radius 10 at intensity 0.4 gives 16. The save and restore
        // around it keep the shadow off whatever is drawn next.
        m_ctx.setShadow(m_ctx.resolveColor(o.color), 4 * radius * o.glowIntensity, 0, 0);
        fillDisc(centre, radius, o.color);
        m_ctx.restore();
    }
    // Drawn again without shadow when glowing, so a translucent colour is laid down twice in that
    // case.
    fillDisc(centre, radius, o.color);
    if (!o.borderColor.isEmpty()) {
        m_ctx.save();
        m_ctx.setStrokeColor(o.borderColor);
        m_ctx.setLineWidth(1);
        m_ctx.strokePath(discPath(centre, radius));
        m_ctx.restore();
    }
}

void DrawContext::drawGaugeArc(const QPointF &centre, double radius, double startAngle, double endAngle,
                               const GaugeArcOptions &o)
{
    m_ctx.save();
    m_ctx.setLineWidth(o.lineWidth);
    if (!o.trackColor.isEmpty()) {
        m_ctx.setStrokeColor(o.trackColor);
        // The track is a full circle whatever the start and end angles are.
        m_ctx.strokePath(discPath(centre, radius));
    }
    // Angles run clockwise from the x axis, as on a canvas; Qt's run the other way.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Radians become degrees with the sign flipped: 0 to pi/2 gives a start of 0 and a sweep of
    // -90, a quarter turn from the right to the bottom.
    const double startDeg = -startAngle * 180 / M_PI;
    const double sweepDeg = -(endAngle - startAngle) * 180 / M_PI;
    QPainterPath arc;
    // Without this move arcTo would join the path's origin to the start of the arc with a straight
    // line.
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, sweepDeg);
    m_ctx.setStrokeColor(o.color);
    m_ctx.strokePath(arc);
    m_ctx.restore();
}

void DrawContext::drawNeedle(const QPointF &centre, double length, double angle, const NeedleOptions &o)
{
    m_ctx.save();
    m_ctx.setStrokeColor(o.color);
    m_ctx.setLineWidth(o.width);
    m_ctx.setLineCap(Qt::RoundCap);
    QPainterPath line;
    line.moveTo(centre);
    line.lineTo(centre + QPointF(std::cos(angle) * length, std::sin(angle) * length));
    m_ctx.strokePath(line);
    m_ctx.restore();
    // Comes after the line so that the cap covers its inner end.
    fillDisc(centre, o.capRadius, o.capColor.isEmpty() ? o.color : o.capColor);
}

void DrawContext::drawValveBody(const QRectF &rect, const ValveOptions &o)
{
    MetallicOptions body;
    body.baseColor = o.baseColor;
    body.radius = 4;
    body.highlightSide = QStringLiteral("left");
    body.stops = {{0, 0.25}, {0.5, 0}, {1, -0.15}};
    drawMetallicRect(rect, body);
    // A stroke 2 wide on an outline inset by 2 stays inside the body, covering 1 to 3 units from
    // its edge.
    strokeRoundedRect(rect.adjusted(2, 2, -2, -2), 3, shade(o.baseColor, -0.2), 2);
    if (o.valveType == QLatin1String("butterfly") && o.opening > 0) {
        m_ctx.save();
        // The origin moves to the centre first so that the disc turns about it; the disc's
        // rectangle is centred on 0, 0 for the same reason. The opening is in degrees, while
        // rotate takes radians.
        m_ctx.translate(rect.center().x(), rect.center().y());
        m_ctx.rotate(o.opening * M_PI / 180);
        const double w = 0.8 * rect.width(), h = 0.08 * rect.height();
        fillRoundedRect(QRectF(-w / 2, -h / 2, w, h), 0, shade(o.stemColor, 0.15));
        m_ctx.restore();
    }
    // Drawn after the restore, so the stem stays upright and lies over the turned disc.
    fillRoundedRect(QRectF(rect.center().x() - 3, rect.y() + 0.2 * rect.height(), 6, 0.6 * rect.height()), 0,
                    o.stemColor);
}

void DrawContext::drawTankBody(const QRectF &rect, const TankOptions &o)
{
    MetallicOptions body;
    body.baseColor = o.baseColor;
    body.direction = QStringLiteral("horizontal");
    body.radius = 6;
    drawMetallicRect(rect, body);
    const double percent = std::clamp(o.liquidPercent, 0.0, 100.0);
    if (percent > 0) {
        m_ctx.save();
        // The liquid is a plain rectangle, and the clip cuts it to the tank's rounded corners.
        m_ctx.clip(DrawPipeline::roundedRectPath(rect, 6));
        // Measured up from the bottom: a tank 200 high at 25 percent has 50 of liquid.
        const double level = rect.height() * percent / 100;
        const QRectF liquid(rect.x(), rect.bottom() - level, rect.width(), level);
        QLinearGradient gradient(liquid.topLeft(), liquid.bottomLeft());
        gradient.setColorAt(0, m_ctx.resolveColor(shade(o.liquidColor, 0.15)));
        gradient.setColorAt(1, m_ctx.resolveColor(o.liquidColor));
        m_ctx.setFillStyle(QBrush(gradient));
        m_ctx.fillRect(liquid);
        m_ctx.restore();
    }
    strokeRoundedRect(rect.adjusted(1, 1, -1, -1), 5, o.rimColor, 3);
    if (o.showTicks && o.tickCount > 0) {
        m_ctx.save();
        m_ctx.setStrokeColor(o.tickColor.isEmpty() ? o.rimColor : o.tickColor);
        m_ctx.setLineWidth(1);
        QPainterPath ticks;
        for (int i = 1; i <= o.tickCount; ++i) {
            // Dividing by the count plus one keeps ticks off the top and bottom edges: 5 ticks on
            // a height of 120 stand 20 apart, from 20 to 100 above the bottom.
            const double y = rect.bottom() - rect.height() * i / (o.tickCount + 1);
            ticks.moveTo(rect.x() + 6, y);
            ticks.lineTo(rect.x() + 20, y);
        }
        m_ctx.strokePath(ticks);
        m_ctx.restore();
    }
}

void DrawContext::drawIndicatorRect(const QRectF &rect, const IndicatorOptions &o)
{
    // The caller's alpha (an animation's fade, say) is kept, not reset to 1.
    const qreal outer = m_ctx.globalAlpha();
    // Multiplied, so an outer alpha of 0.5 with opacity 0.8 fills at 0.4 and highlights at 0.32.
    // There is no save here, so the last line must be reached to put the outer alpha back.
    m_ctx.setGlobalAlpha(outer * o.opacity);
    fillRoundedRect(rect, o.radius, o.color);
    m_ctx.setGlobalAlpha(outer * 0.8 * o.opacity);
    const QRectF highlight(rect.x() + 2, rect.y() + 2, rect.width() - 4, 0.4 * rect.height());
    if (highlight.width() > 0 && highlight.height() > 0) {
        // Fades out at half the height, a little below the highlight's own edge: for a height of
        // 40 the highlight ends at 18 and the fade at 20.
        QLinearGradient gradient(rect.topLeft(), QPointF(rect.x(), rect.y() + rect.height() / 2));
        gradient.setColorAt(0, QColor(255, 255, 255, 77));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        m_ctx.setFillStyle(QBrush(gradient));
        m_ctx.fillPath(DrawPipeline::roundedRectPath(highlight, std::max(0.0, o.radius - 2)));
    }
    m_ctx.setGlobalAlpha(outer);
}

void DrawContext::drawPipePath(const QList<QPointF> &points, const PipePathOptions &o)
{
    if (points.size() < 2 || o.thickness <= 0)
        return;
    m_ctx.save();
    m_ctx.setFillColor(o.color);
    QPainterPath body;
    // barPath goes round its corners in the same sense for every segment, so where two bars
    // overlap their windings add up. The default odd-even rule would cut that overlap out.
    body.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        body.addPath(barPath(points[i], points[i + 1], o.thickness));
    const bool roundJoints = o.jointStyle == QLatin1String("round") && o.bendRadius > 0;
    if (roundJoints) {
        // Each bend is filled with a disc so the outer corner is round.
        const double r = std::min(o.bendRadius, 2 * o.thickness);
        // Never more than half the thickness, so a disc doesn't bulge past the bars. The defaults
        // (bend 6, thickness 10) give 5.
        const double discRadius = std::min(r, o.thickness / 2);
        for (qsizetype i = 1; i + 1 < points.size(); ++i)
            body.addEllipse(points[i], discRadius, discRadius);
    }
    // One fill for the whole run, so a translucent colour isn't blended twice where segments meet.
    m_ctx.fillPath(body.simplified());
    m_ctx.restore();

    if (o.endStyle != QLatin1String("flange"))
        return;
    const QString capColor = shade(o.color, -0.15);
    auto cap = [&](const QPointF &end, const QPointF &towards) {
        const QPointF d = towards - end;
        const double angle = std::atan2(d.y(), d.x());
        m_ctx.save();
        m_ctx.translate(end.x(), end.y());
        m_ctx.rotate(angle);
        const double len = 0.6 * o.thickness, wid = 1.4 * o.thickness;
        // Centred on the end point, with the pipe's direction as the x axis: thickness 10 gives a
        // plate 6 along the pipe and 14 across it.
        fillRoundedRect(QRectF(-len / 2, -wid / 2, len, wid), 0, capColor);
        m_ctx.restore();
    };
    cap(points.first(), points[1]);
    cap(points.last(), points[points.size() - 2]);
}

} // namespace velmora
