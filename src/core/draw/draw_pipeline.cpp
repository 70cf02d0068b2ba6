/*
 * Sets up and tears down the coordinate system a graphic is drawn in, and holds shared helpers for
 * rectangles, text, fonts and dashes. begin places the origin at the top-left corner of the
 * graphic's box, after any entrance animation and rotation, and end unwinds to the mark begin
 * pushed. The rectangle helpers draw from 0, 0 and so rely on running between the two.
 */
#include "core/draw/draw_pipeline.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora {

bool DrawPipeline::begin(PaintContext &ctx, const GraphicFrame &g, EnterAnimationSource *enter)
{
    // A hidden graphic returns before the mark is pushed, and end tests the same flag, so visible
    // must not change between the two calls.
    if (!g.visible)
        return false;
    ctx.pushMark();
    ctx.save();
    const double cx = g.x + g.width / 2;
    const double cy = g.y + g.height / 2;
    const auto transform = enter ? enter->transformFor(g.id, g.width, g.height) : std::nullopt;
    if (transform) {
        // Fixed order: the slide in the page's axes, then shear, scale and turn
        // about the centre, then the graphic's own rotation. Translating after
        // the turn would send a turning or rotated graphic the wrong way.
        ctx.setGlobalAlpha(transform->opacity);
        ctx.translate(transform->translateX, transform->translateY);
        ctx.translate(cx, cy);
        // The skew is an angle in radians, while shear takes a factor, hence the tangent.
        if (transform->skewX != 0)
            ctx.shear(std::tan(transform->skewX), 0);
        ctx.scale(transform->scaleX, transform->scaleY);
        ctx.rotate(transform->rotation);
    } else {
        ctx.translate(cx, cy);
    }
    ctx.rotate(g.rotation * M_PI / 180.0);
    // Steps back from the centre to the corner. A 100 by 40 box at (10, 20) turns about (60, 40),
    // and unrotated its local 0, 0 lands on (10, 20) again.
    ctx.translate(-g.width / 2, -g.height / 2);
    if (transform && transform->clip) {
        // This extra save needs no restore of its own, because end goes back to the mark.
        ctx.save();
        ctx.clipRect(*transform->clip);
    }
    return true;
}

void DrawPipeline::end(PaintContext &ctx, const GraphicFrame &g, EnterAnimationSource *enter)
{
    if (!g.visible)
        return;
    if (enter)
        enter->transformFor(g.id, 0, 0); // engines advance their bookkeeping on this call
    ctx.restoreToMark();
}

QPainterPath DrawPipeline::roundedRectPath(const QRectF &rect, double radius)
{
    QPainterPath path;
    // Limited to half the shorter side: 100 by 40 with radius 30 uses 20. The absolute values keep
    // the upper bound from going below 0, which std::clamp doesn't allow.
    const double r = std::clamp(radius, 0.0, std::min(std::abs(rect.width()), std::abs(rect.height())) / 2);
    if (r > 0)
        path.addRoundedRect(rect, r, r);
    else
        path.addRect(rect);
    return path;
}

void DrawPipeline::fillRoundedRect(PaintContext &ctx, const QString &color, double width, double height, double radius)
{
    ctx.setFillColor(color);
    ctx.fillPath(roundedRectPath(QRectF(0, 0, width, height), radius));
}

void DrawPipeline::strokeRoundedRect(PaintContext &ctx, const QString &color, double lineWidth, double width,
                                     double height, double radius, const QString &style)
{
    if (lineWidth <= 0)
        return;
    ctx.save();
    ctx.setStrokeColor(color);
    ctx.setLineWidth(lineWidth);
    // Set inside the save and restore so that the dash pattern doesn't carry over to later
    // strokes.
    ctx.setLineDash(dashFor(style));
    ctx.strokePath(roundedRectPath(QRectF(0, 0, width, height), radius));
    ctx.restore();
}

void DrawPipeline::applyShadow(PaintContext &ctx, const QString &color, double blur, double offsetX, double offsetY)
{
    ctx.setShadow(ctx.resolveColor(color), blur, offsetX, offsetY);
}

void DrawPipeline::drawText(PaintContext &ctx, const QString &text, const QString &color, const QString &font,
                            const QString &align, const QString &baseline, double x, double y)
{
    ctx.setFillColor(color);
    ctx.setFont(font);
    ctx.setTextAlign(textAlignFromString(align));
    ctx.setTextBaseline(textBaselineFromString(baseline));
    ctx.fillText(text, x, y);
}

void DrawPipeline::drawMultilineText(PaintContext &ctx, const QString &text, const QString &color, double fontSize,
                                     const QString &fontWeight, const QString &fontStyle, const QString &align,
                                     const QString &baseline, double width, double lineHeight, int maxLines,
                                     double xOffset)
{
    ctx.setFillColor(color);
    // The font has to be set before the loop, since measureText depends on it.
    ctx.setFont(fontString(fontSize, fontWeight, fontStyle, QStringLiteral("Arial")));
    ctx.setTextAlign(textAlignFromString(align));
    ctx.setTextBaseline(textBaselineFromString(baseline));
    const double step = fontSize * lineHeight;
    const double maxWidth = width - 20;
    const QStringList words = text.split(QLatin1Char(' '));
    // Starts one step down: size 12 with line height 1.5 puts lines at 18, 36 and so on.
    double y = step;
    int lineCount = 0;
    QString line;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        // Stops once the last allowed line is reached; with a limit of 1 that is before the first
        // word. A limit of 0 or less means no limit.
        if (maxLines > 0 && lineCount + 1 >= maxLines)
            break;
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // The check for an empty line keeps a word wider than the limit on a line of its own
        // instead of first drawing a blank one.
        if (!line.isEmpty() && ctx.measureText(candidate) > maxWidth) {
            ctx.fillText(line, xOffset, y);
            y += step;
            ++lineCount;
            line = words[i];
        } else {
            line = candidate;
        }
    }
    // The last allowed line takes the rest; it is cut with an ellipsis rather
    // than running out of the graphic.
    QStringList rest = words.mid(i);
    if (!line.isEmpty())
        rest.prepend(line);
    QString last = rest.join(QLatin1Char(' '));
    // Words are left over only if the line limit stopped the loop; otherwise the last line already
    // passed the width test or is a single word.
    if (i < words.size()) {
        const QFontMetricsF fm(ctx.font());
        last = fm.elidedText(last, Qt::ElideRight, std::max(0.0, maxWidth));
    }
    ctx.fillText(last, xOffset, y);
}

// Builds the parts in CSS order: size 14, "bold", "italic" and an empty family give "italic bold
// 14px Arial". A weight of "normal" is left out, while others, such as "600", are written as they
// are.
QString DrawPipeline::fontString(double size, const QString &weight, const QString &style, const QString &family)
{
    QString out;
    if (!style.isEmpty())
        out += style + QLatin1Char(' ');
    if (weight == QLatin1String("bold"))
        out += QStringLiteral("bold ");
    else if (!weight.isEmpty() && weight != QLatin1String("normal"))
        out += weight + QLatin1Char(' ');
    out += QString::number(size) + QStringLiteral("px ");
    out += family.isEmpty() ? QStringLiteral("Arial") : family;
    return out;
}

std::vector<qreal> DrawPipeline::dashFor(const QString &borderStyle)
{
    if (borderStyle == QLatin1String("dashed"))
        return {5, 5};
    if (borderStyle == QLatin1String("dotted"))
        return {2, 2};
    // An empty pattern stands for a solid line, so unknown styles are drawn solid.
    return {};
}

} // namespace velmora
