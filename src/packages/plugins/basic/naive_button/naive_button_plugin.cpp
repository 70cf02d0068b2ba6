/*
 * Draws a button from a small description of its look. render() copies the style into a Look and
 * passes it to the static paintButton(), which reads nothing from the plugin and can therefore
 * serve other callers with a Look of their own. There the body is painted first, then font and
 * text colour are set, and the optional ring and the text come last, because they are measured
 * with that font and painted in that colour.
 */
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"

#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/common/plugin_support.h"

#include <QFontMetricsF>

#include <cmath>

namespace velmora {
namespace {

const char *EN_US = R"~({"naiveButton": {
  "label": "Themed button", "description": "Button in the theme's colours", "panelTitle": "Themed button settings",
  "properties": {"text": "Text", "type": "Kind", "size": "Size", "round": "Round", "circle": "Circle",
    "disabled": "Disabled", "loading": "Loading"},
  "options": {"default": "Default", "primary": "Primary", "success": "Success", "warning": "Warning", "error": "Error",
    "info": "Info", "small": "Small", "medium": "Medium", "large": "Large"},
  "groups": {"basic": "Identity", "style": "Style", "status": "Status"}}})~";

const char *ZH_CN = R"~({"naiveButton": {
  "label": "主题按钮", "description": "跟随主题配色的按钮", "panelTitle": "主题按钮设置",
  "properties": {"text": "文本", "type": "类型", "size": "尺寸", "round": "圆角", "circle": "圆形",
    "disabled": "禁用", "loading": "加载中"},
  "options": {"default": "默认", "primary": "主要", "success": "成功", "warning": "警告", "error": "错误",
    "info": "信息", "small": "小", "medium": "中", "large": "大"},
  "groups": {"basic": "基础", "style": "样式", "status": "状态"}}})~";

} // namespace

plugins::TypeContent NaiveButtonPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"text", "text", "Naive Button", "basic"},
        {"type", "enum", "primary", "style", {"default", "primary", "success", "warning", "error", "info"}},
        {"size", "enum", "medium", "style", {"small", "medium", "large"}},
        {"round", "boolean", false, "style"},
        {"circle", "boolean", false, "style"},
        {"disabled", "boolean", false, "status"},
        {"loading", "boolean", false, "status"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

// The result may be a theme token instead of a colour, so resolve it before painting, as
// paintButton() does. An unknown kind ends up as primary.
QString NaiveButtonPlugin::kindColor(const QString &kind)
{
    if (kind == QLatin1String("success"))
        return QStringLiteral("#18A058FF");
    if (kind == QLatin1String("warning"))
        return QStringLiteral("#F0A020FF");
    if (kind == QLatin1String("error"))
        return QStringLiteral("#D03050FF");
    if (kind == QLatin1String("info"))
        return QStringLiteral("#2080F0FF");
    if (kind == QLatin1String("default"))
        return QStringLiteral("#FFFFFFFF");
    return QStringLiteral("@token:primary");
}

void NaiveButtonPlugin::render(DrawContext &dc)
{
    Look look;
    look.text = styleString(QStringLiteral("text"), QStringLiteral("Naive Button"));
    look.kind = styleString(QStringLiteral("type"), QStringLiteral("primary"));
    look.size = styleString(QStringLiteral("size"), QStringLiteral("medium"));
    look.circle = getStyleProp(QStringLiteral("circle"), false).toBool();
    look.round = getStyleProp(QStringLiteral("round"), false).toBool();
    look.disabled = getStyleProp(QStringLiteral("disabled"), false).toBool();
    look.loading = getStyleProp(QStringLiteral("loading"), false).toBool();
    paintButton(dc, look);
}

void NaiveButtonPlugin::paintButton(DrawContext &dc, const Look &look)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const bool plain = look.kind == QLatin1String("default");
    const QString fill = ThemeColorResolver::resolve(kindColor(look.kind), ctx.tokenSource());

    ctx.save();
    // Multiplying keeps an opacity already set on the context: at 0.8 a disabled button is drawn
    // at 0.4. The restore at the end brings the old value back.
    if (look.disabled)
        ctx.setGlobalAlpha(ctx.globalAlpha() * 0.5);
    QPainterPath body;
    if (look.circle) {
        // The circle takes the shorter side and stays centred, so a box of 100 by 40 gets a radius
        // of 20. When circle is set, round is not looked at.
        const double r = std::min(w, h) / 2;
        body.addEllipse(QPointF(w / 2, h / 2), r, r);
    } else {
        // Half the height as radius turns the short ends into semicircles: 20 for a button 40
        // high.
        body = DrawPipeline::roundedRectPath(QRectF(0, 0, w, h), look.round ? h / 2 : 3);
    }
    if (look.transparent) {
        // The default kind is white, which would make a poor outline, so it gets a grey one here
        // and also around its filled body below.
        ctx.setStrokeColor(plain ? QStringLiteral("#E0E0E6FF") : fill);
        ctx.setLineWidth(1);
        ctx.strokePath(body);
    } else {
        ctx.setFillColor(fill);
        ctx.fillPath(body);
        if (plain) {
            ctx.setStrokeColor(QStringLiteral("#E0E0E6FF"));
            ctx.setLineWidth(1);
            ctx.strokePath(body);
        }
    }

    const double fontSize = look.size == QLatin1String("small") ? 12 : look.size == QLatin1String("large") ? 16 : 14;
    ctx.setFont(DrawPipeline::fontString(fontSize, QString(), QString(), QStringLiteral("Arial")));
    // Text on a transparent button takes the colour of the kind, since there is no fill behind it;
    // on a filled one it is white, and dark for the white default kind.
    ctx.setFillColor(plain ? QStringLiteral("#333639FF") : look.transparent ? fill : QStringLiteral("#FFFFFFFF"));
    ctx.setTextBaseline(TextBaseline::Middle);
    const QString &text = look.text;
    // Measuring depends on the font set above, so keep this order.
    const double textWidth = ctx.measureText(text);
    double x = w / 2;
    if (look.loading) {
        // A three-quarter ring stands for the spinner left of the text.
        const double r = fontSize * 0.45;
        // Ring, a gap of 6 and text are centred as one group. For width 100, text 40 and font size
        // 14, r is 6.3, the group starts at 20.7 and the ring centre is at 27; the text centre
        // then lands at 59.3, which leaves 20.7 free on the right too.
        const double ringX = (w - textWidth - 2 * r - 6) / 2 + r;
        QPainterPath ring;
        // Qt counts angles counter-clockwise from three o'clock, so the arc starts at the top,
        // runs over the left side and leaves the upper right quarter open. Moving there first
        // avoids a straight line from the path's origin to the arc.
        ring.arcMoveTo(QRectF(ringX - r, h / 2 - r, 2 * r, 2 * r), 90);
        ring.arcTo(QRectF(ringX - r, h / 2 - r, 2 * r, 2 * r), 90, 270);
        // The fill style is the text colour at this point, so the ring matches the text.
        ctx.setStrokeStyle(ctx.fillStyle());
        ctx.setLineWidth(1.6);
        ctx.setLineCap(Qt::RoundCap);
        ctx.strokePath(ring);
        x = ringX + r + 6 + textWidth / 2;
    }
    ctx.setTextAlign(TextAlign::Center);
    ctx.fillText(text, x, h / 2);
    ctx.restore();
}

} // namespace velmora
