/*
 * Describes a button's editable settings and paints it from their stored values. content()
 * supplies names, types, defaults, groups and the two language tables, while render() reads the
 * same names back through the style getters, with a fallback for each. Painting goes from the body
 * with its shadow to the border and then the text, so each layer lies over the one before. The
 * three target settings are declared here but play no part in drawing.
 */
#include "packages/plugins/basic/button/button_plugin.h"

#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/common/plugin_support.h"

namespace velmora {
namespace {

// The outer key equals MESSAGE_KEY, and the keys under properties, options and groups repeat the
// names used in content(). A setting, choice or group added there needs an entry in this table and
// in ZH_CN.
const char *EN_US = R"~({"button": {
  "label": "Button", "description": "Push button", "panelTitle": "Button settings",
  "properties": {"text": "Text", "backgroundColor": "Background", "fontColor": "Text colour", "borderColor": "Border colour",
    "borderWidth": "Border width", "borderStyle": "Border style", "borderRadius": "Corner radius", "fontSize": "Font size",
    "fontWeight": "Font weight", "textAlign": "Text alignment", "shadowColor": "Shadow colour", "shadowOffsetX": "Shadow X",
    "shadowOffsetY": "Shadow Y", "shadowBlur": "Shadow blur", "targetType": "Target", "targetPage": "Target page", "targetUrl": "Target URL"},
  "options": {"solid": "Solid", "dashed": "Dashed", "dotted": "Dotted", "normal": "Normal", "bold": "Bold", "left": "Left",
    "center": "Centre", "right": "Right", "none": "None", "page": "Page", "url": "URL"},
  "groups": {"basic": "Identity", "style": "Style", "text": "Text", "shadow": "Shadow", "action": "Action"}}})~";

const char *ZH_CN = R"~({"button": {
  "label": "按钮", "description": "按钮", "panelTitle": "按钮设置",
  "properties": {"text": "文本", "backgroundColor": "背景颜色", "fontColor": "文字颜色", "borderColor": "边框颜色",
    "borderWidth": "边框宽度", "borderStyle": "边框样式", "borderRadius": "圆角", "fontSize": "字号",
    "fontWeight": "字重", "textAlign": "对齐方式", "shadowColor": "阴影颜色", "shadowOffsetX": "阴影X偏移",
    "shadowOffsetY": "阴影Y偏移", "shadowBlur": "阴影模糊", "targetType": "跳转类型", "targetPage": "目标页面", "targetUrl": "目标链接"},
  "options": {"solid": "实线", "dashed": "虚线", "dotted": "点线", "normal": "常规", "bold": "粗体", "left": "左对齐",
    "center": "居中", "right": "右对齐", "none": "无", "page": "页面", "url": "链接"},
  "groups": {"basic": "基础", "style": "样式", "text": "文本", "shadow": "阴影", "action": "动作"}}})~";

} // namespace

plugins::TypeContent ButtonPlugin::content()
{
    // Shared by borderWidth and shadowBlur, so a change to the limits moves both.
    const QJsonObject range0to20{{"valueSchema", QJsonObject{{"min", 0}, {"max", 20}, {"step", 1}}}};
    // Each entry gives name, type, default and group, then the choices of an enum and extra
    // schema; an empty {} holds the place of the choices when only the schema follows. The
    // defaults are repeated as fallbacks in render(), and the two must be changed together or a
    // button without a stored value would be drawn differently from what its settings declare.
    std::vector<plugins::PropertySpec> properties = {
        {"text", "text", "Button", "basic"},
        {"backgroundColor", "color", "@token:primary", "style"},
        {"fontColor", "color", "#FFFFFFFF", "text"},
        {"borderColor", "color", "@token:primary", "style"},
        {"borderWidth", "number", 1, "style", {}, range0to20},
        {"borderStyle", "enum", "solid", "style", {"solid", "dashed", "dotted"}},
        {"borderRadius", "number", 4, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 100}}}}},
        {"fontSize", "number", 14, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 96}}}}},
        {"fontWeight", "enum", "normal", "text", {"normal", "bold"}},
        {"textAlign", "enum", "center", "text", {"left", "center", "right"}},
        {"shadowColor", "color", "#0000004C", "shadow"},
        {"shadowOffsetX", "number", 2, "shadow"},
        {"shadowOffsetY", "number", 2, "shadow"},
        {"shadowBlur", "number", 4, "shadow", {}, range0to20},
        {"targetType", "enum", "none", "action", {"none", "page", "url"}},
        {"targetPage",
         "text",
         "",
         "action",
         {},
         QJsonObject{{"ui", QJsonObject{{"optionsProvider", "pageStore.pages"}}}}},
        {"targetUrl", "text", "", "action"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

QStringList ButtonPlugin::themeFollowingProperties() const
{
    // These are the two colours whose default is a theme token; fontColor starts from a fixed
    // colour and is not listed.
    return {QStringLiteral("backgroundColor"), QStringLiteral("borderColor")};
}

// Works in local coordinates with the origin at the button's top left corner, so only the width
// and height of the bounds matter. The shadow has to be set before the body is filled and cleared
// before anything else is drawn.
void ButtonPlugin::render(DrawContext &dc)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const double radius = styleNumber(QStringLiteral("borderRadius"), 4);
    const QString shadowColor = styleString(QStringLiteral("shadowColor"), QStringLiteral("#0000004C"));
    // The test compares text, so only an empty colour or exactly "#00000000" skips the shadow;
    // another spelling of a transparent colour still goes through applyShadow().
    if (!shadowColor.isEmpty() && shadowColor != QLatin1String("#00000000"))
        DrawPipeline::applyShadow(ctx, shadowColor, styleNumber(QStringLiteral("shadowBlur"), 4),
                                  styleNumber(QStringLiteral("shadowOffsetX"), 2),
                                  styleNumber(QStringLiteral("shadowOffsetY"), 2));
    // Turns a token such as "@token:primary" into a colour from the context's token source at each
    // paint, so the stored setting can stay a token.
    const auto resolve = [&ctx](const QString &c) { return ThemeColorResolver::resolve(c, ctx.tokenSource()); };
    DrawPipeline::fillRoundedRect(
        ctx, resolve(styleString(QStringLiteral("backgroundColor"), QStringLiteral("@token:primary"))), w, h, radius);
    const double borderWidth = styleNumber(QStringLiteral("borderWidth"), 1);
    const QString borderColor = styleString(QStringLiteral("borderColor"), QStringLiteral("@token:primary"));
    // The text never carries the button's drop shadow.
    ctx.clearShadow();
    // Stroked after the shadow is cleared, so the outline casts no second shadow over the body. A
    // width of 0 or less draws no border.
    if (borderWidth > 0 && borderColor != QLatin1String("#00000000"))
        DrawPipeline::strokeRoundedRect(ctx, resolve(borderColor), borderWidth, w, h, radius,
                                        styleString(QStringLiteral("borderStyle"), QStringLiteral("solid")));
    // Any stored value other than "bold" is drawn as normal, so a weight such as "700" does not
    // reach the font string.
    const QString weight = styleString(QStringLiteral("fontWeight"), QStringLiteral("normal")) == QLatin1String("bold")
                               ? QStringLiteral("bold")
                               : QStringLiteral("normal");
    const QString align = styleString(QStringLiteral("textAlign"), QStringLiteral("center"));
    // The anchor keeps 10 units from the side the text is aligned to. At the default width of 100
    // it is 10 for left, 90 for right and 50 otherwise; the same align value goes to drawText(),
    // so the anchor and the alignment must agree.
    const double x = align == QLatin1String("left") ? 10 : align == QLatin1String("right") ? w - 10 : w / 2;
    DrawPipeline::drawText(ctx, styleString(QStringLiteral("text"), QStringLiteral("Button")),
                           resolve(styleString(QStringLiteral("fontColor"), QStringLiteral("#FFFFFFFF"))),
                           DrawPipeline::fontString(styleNumber(QStringLiteral("fontSize"), 14), weight, QString(),
                                                    QStringLiteral("Arial")),
                           align, QStringLiteral("middle"), x, h / 2);
}

} // namespace velmora
