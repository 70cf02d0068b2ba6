/*
 * Draws a value and its unit as one unwrapped line. Both widths are measured first so that the
 * pair is aligned as a whole, then each part is filled in its own font and colour, clipped to the
 * box.
 */
#include "packages/plugins/common/value_text.h"

#include "core/draw/color_utils.h"
#include "core/draw/draw_pipeline.h"

#include <QFontMetricsF>

namespace velmora::plugins {

// "normal" is passed on as an empty string, the same as leaving the argument out.
QFont cssFont(double size, const QString &weight, const QString &style)
{
    return PaintContext::fontFromCss(DrawPipeline::fontString(
        size, weight == QLatin1String("normal") ? QString() : weight,
        style == QLatin1String("normal") ? QString() : style, QStringLiteral("Arial")));
}

void paintValueText(DrawContext &dc, const QRectF &box, const ValueText &t)
{
    PaintContext &ctx = dc.ctx();
    const QFontMetricsF fm(t.font), ufm(t.unitFont);
    const double valueWidth = fm.horizontalAdvance(t.value);
    const double unitWidth = t.unit.isEmpty() ? 0 : t.gap + ufm.horizontalAdvance(t.unit);
    const QRectF inner = box.adjusted(t.padding, 0, -t.padding, 0);
    const double width = valueWidth + unitWidth;
    // With a box from 0 to 200, padding 8, value 60, gap 4 and unit 20, the pair is 84 wide:
    // centred it starts at 100 - 42 = 58, and the unit at 122.
    const double x = t.align == QLatin1String("center")  ? inner.center().x() - width / 2
                     : t.align == QLatin1String("right") ? inner.right() - width
                                                         : inner.left();
    // Text is drawn on its middle baseline, so y is the centre of the line; the unit shares the
    // value's y.
    const double half = fm.height() / 2;
    const double y = t.valign == QLatin1String("top")      ? inner.top() + half
                     : t.valign == QLatin1String("bottom") ? inner.bottom() - half
                                                           : inner.center().y();
    // Keeps the clip, shadow and fonts from reaching later drawing.
    ctx.save();
    ctx.clipRect(box);
    if (!t.shadowColor.isEmpty() && !isTransparentColor(t.shadowColor))
        ctx.setShadow(ctx.resolveColor(t.shadowColor), t.shadowBlur, t.shadowX, t.shadowY);
    ctx.setTextAlign(TextAlign::Left);
    ctx.setTextBaseline(TextBaseline::Middle);
    ctx.setFont(t.font);
    ctx.setFillColor(t.color);
    ctx.fillText(t.value, x, y);
    if (!t.unit.isEmpty()) {
        ctx.setFont(t.unitFont);
        ctx.setFillColor(t.unitColor);
        ctx.fillText(t.unit, x + valueWidth + t.gap, y);
    }
    ctx.restore();
}

} // namespace velmora::plugins
