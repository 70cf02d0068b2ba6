/*
 * Shows a tag's current value as styled text with an optional unit, background, border and shadow.
 * content() declares the properties, and render() reads them by the same names into one ValueText.
 * The background and border are painted before the text, so the text lies on top. Placement inside
 * the box is left to paintValueText, which gets the alignment words unchanged.
 */
#include "packages/plugins/system/tag_variable/tag_variable_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"tagVariable": {
  "label": "Tag variable", "description": "Current value of a tag with its unit", "panelTitle": "Tag variable settings",
  "properties": {"value": "Value", "decimalPlaces": "Decimal places", "unit": "Unit", "unitFontSize": "Unit font size",
    "unitFontColor": "Unit colour", "unitGap": "Unit gap", "textColor": "Text colour", "fontSize": "Font size",
    "fontWeight": "Font weight", "fontStyle": "Font style", "textAlign": "Horizontal alignment",
    "verticalAlignment": "Vertical alignment", "backgroundColor": "Background", "borderColor": "Border colour",
    "borderWidth": "Border width", "borderRadius": "Corner radius", "textShadowColor": "Text shadow colour",
    "textShadowOffsetX": "Text shadow X", "textShadowOffsetY": "Text shadow Y", "textShadowBlur": "Text shadow blur"},
  "options": {"normal": "Normal", "bold": "Bold", "italic": "Italic", "left": "Left", "center": "Centre", "right": "Right",
    "top": "Top", "middle": "Middle", "bottom": "Bottom"},
  "groups": {"data": "Data", "unit": "Unit", "text": "Text", "style": "Style", "shadow": "Shadow"}}})~";

// Uses the same keys as the English text; only the values are translated, so keys must be added or
// renamed in both.
const char *ZH_CN = R"~({"tagVariable": {
  "label": "变量", "description": "显示变量当前值及单位", "panelTitle": "变量设置",
  "properties": {"value": "数值", "decimalPlaces": "小数位数", "unit": "单位", "unitFontSize": "单位字号",
    "unitFontColor": "单位颜色", "unitGap": "单位间距", "textColor": "文字颜色", "fontSize": "字号",
    "fontWeight": "字重", "fontStyle": "字体样式", "textAlign": "水平对齐",
    "verticalAlignment": "垂直对齐", "backgroundColor": "背景颜色", "borderColor": "边框颜色",
    "borderWidth": "边框宽度", "borderRadius": "圆角", "textShadowColor": "文字阴影颜色",
    "textShadowOffsetX": "文字阴影X", "textShadowOffsetY": "文字阴影Y", "textShadowBlur": "文字阴影模糊"},
  "options": {"normal": "常规", "bold": "粗体", "italic": "斜体", "left": "左", "center": "中", "right": "右",
    "top": "顶部", "middle": "居中", "bottom": "底部"},
  "groups": {"data": "数据", "unit": "单位", "text": "文本", "style": "样式", "shadow": "阴影"}}})~";

} // namespace

plugins::TypeContent TagVariablePlugin::content()
{
    // The unit is a plain text property whose listed choices sit under "ui", and render() prints
    // whatever string is stored, listed or not. The border width and radius are declared here but
    // not read in render(), which passes only colours to drawBackground and drawBorder.
    std::vector<plugins::PropertySpec> properties = {
        plugins::valueProperty(),
        plugins::decimalsProperty(2),
        {"unit", "text", "", "unit", {},
         QJsonObject{{"ui", QJsonObject{{"options", QJsonArray{"°C", "%", "MPa", "kV", "rpm", "m³/h", "ppm"}}}}}},
        {"unitFontSize", "number", 12, "unit"},
        {"unitFontColor", "color", "#666666FF", "unit"},
        {"unitGap", "number", 4, "unit"},
        {"textColor", "color", "#333333FF", "text"},
        {"fontSize", "number", 14, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 200}}}}},
        {"fontWeight", "enum", "normal", "text", {"normal", "bold"}},
        {"fontStyle", "enum", "normal", "text", {"normal", "italic"}},
        {"textAlign", "enum", "left", "text", {"left", "center", "right"}},
        {"verticalAlignment", "enum", "middle", "text", {"top", "middle", "bottom"}},
        {"backgroundColor", "color", "#00000000", "style"},
        {"borderColor", "color", "#00000000", "style"},
        {"borderWidth", "number", 0, "style"},
        {"borderRadius", "number", 0, "style"},
        {"textShadowColor", "color", "#00000000", "shadow"},
        {"textShadowOffsetX", "number", 0, "shadow"},
        {"textShadowOffsetY", "number", 0, "shadow"},
        {"textShadowBlur", "number", 0, "shadow"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system"), true};
}

QStringList TagVariablePlugin::themeFollowingProperties() const
{
    // Only the value and unit colours are named here, although both start as fixed colours and not
    // as theme tokens. Background, border and shadow colours are left out.
    return {QStringLiteral("textColor"), QStringLiteral("unitFontColor")};
}

void TagVariablePlugin::render(DrawContext &dc)
{
    // As a named local this object lives until render() returns and so spans all the drawing
    // below; an unnamed temporary would already be destroyed at the end of this statement.
    plugins::QualityLook quality(dc, *this);
    // Wraps colorProp so that each lookup needs only a key and a fallback. Each fallback equals
    // the default in content(), and the two should be changed together.
    const auto color = [&](const char *key, const char *fallback) {
        return plugins::colorProp(dc, *this, QLatin1String(key), QLatin1String(fallback));
    };
    // Background and border default to fully transparent, so a new element shows just its text.
    // Both calls must stay ahead of paintValueText, or a filled background would cover the value.
    drawBackground(dc, color("backgroundColor", "#00000000"));
    drawBorder(dc, color("borderColor", "#00000000"));
    plugins::ValueText t;
    // Takes the reading's ready-made text, so no number formatting is done here.
    t.value = plugins::readTag(*this).text;
    t.unit = styleString(QStringLiteral("unit"), QString());
    t.font = plugins::cssFont(styleNumber(QStringLiteral("fontSize"), 14),
                              styleString(QStringLiteral("fontWeight"), QString()),
                              styleString(QStringLiteral("fontStyle"), QString()));
    // Only a size is passed for the unit, so making the value bold or italic through fontWeight
    // and fontStyle does not carry over to it.
    t.unitFont = plugins::cssFont(styleNumber(QStringLiteral("unitFontSize"), 12));
    t.color = color("textColor", "#333333FF");
    t.unitColor = color("unitFontColor", "#666666FF");
    // The gap has its own property, so the distance between value and unit does not follow either
    // font size.
    t.gap = styleNumber(QStringLiteral("unitGap"), 4);
    t.align = styleString(QStringLiteral("textAlign"), QStringLiteral("left"));
    t.valign = styleString(QStringLiteral("verticalAlignment"), QStringLiteral("middle"));
    // The shadow starts transparent with zero blur and offsets, so it stays invisible until a
    // colour is chosen, whatever the other three values are.
    t.shadowColor = color("textShadowColor", "#00000000");
    t.shadowBlur = styleNumber(QStringLiteral("textShadowBlur"), 0);
    t.shadowX = styleNumber(QStringLiteral("textShadowOffsetX"), 0);
    t.shadowY = styleNumber(QStringLiteral("textShadowOffsetY"), 0);
    // The box starts at (0, 0) and takes only the size from the bounds, as drawing is relative to
    // the element. It covers the whole element, so "right" and "bottom" refer to the element's own
    // edges.
    plugins::paintValueText(dc, QRectF(QPointF(0, 0), dc.bounds().size()), t);
}

} // namespace velmora
