/*
 * Draws a single-line input as a filled, outlined box with text, and gives the runtime access to
 * that text. runtimeText and setRuntimeText work on the same value property that render shows, so
 * typed text appears with the next draw. The placeholder is only a drawing substitute and never
 * becomes the value.
 */
#include "packages/plugins/form/input/input_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

namespace velmora {
namespace {

// The keys under "properties" must match the names in content(), here and in the Chinese table.
const char *EN_US = R"~({"input": {
  "label": "Input", "description": "A single-line input", "panelTitle": "Input settings",
  "properties": {"value": "Value", "placeholder": "Placeholder", "fontSize": "Font size", "textColor": "Text colour",
    "backgroundColor": "Background", "borderColor": "Border colour"},
  "groups": {"basic": "Content", "style": "Style"}}})~";

const char *ZH_CN = R"~({"input": {
  "label": "输入框", "description": "单行输入框", "panelTitle": "输入框设置",
  "properties": {"value": "值", "placeholder": "占位文字", "fontSize": "字号", "textColor": "文字颜色",
    "backgroundColor": "背景颜色", "borderColor": "边框颜色"},
  "groups": {"basic": "内容", "style": "样式"}}})~";

} // namespace

plugins::TypeContent InputPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"value", "text", "", "basic", {}, QJsonObject{{"ui", QJsonObject{{"dataBindable", true}}}}},
        {"placeholder", "text", "Please enter", "basic"},
        {"fontSize", "number", 14, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 72}}}}},
        {"textColor", "color", "@token:text", "style"},
        {"backgroundColor", "color", "@token:surface", "style"},
        {"borderColor", "color", "@token:border", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("form")};
}

QString InputPlugin::runtimeText() const
{
    return styleString(QStringLiteral("value"), QString());
}

void InputPlugin::setRuntimeText(const QString &text)
{
    // Written with the customProps prefix, but read back through styleString by the plain name.
    setLiveValue(QStringLiteral("customProps.value"), text);
}

void InputPlugin::render(DrawContext &dc)
{
    // Uses only the size of the bounds; drawing starts at the origin.
    const QRectF box(QPointF(0, 0), dc.bounds().size());
    dc.fillRoundedRect(box, 3, plugins::colorProp(dc, *this, QStringLiteral("backgroundColor"), QStringLiteral("@token:surface")));
    // Inset by half the stroke width so the outline stays inside: at 160 x 36 it runs from 0.5 to
    // 159.5 across and 0.5 to 35.5 down.
    dc.strokeRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3,
                         plugins::colorProp(dc, *this, QStringLiteral("borderColor"), QStringLiteral("@token:border")), 1);
    const QString value = runtimeText();
    plugins::ValueText t;
    // Text and colour both depend on the value being empty, so a placeholder appears in fixed grey
    // and ignores textColor.
    t.value = value.isEmpty() ? styleString(QStringLiteral("placeholder"), QString()) : value;
    t.font = plugins::cssFont(styleNumber(QStringLiteral("fontSize"), 14));
    t.color = value.isEmpty() ? QStringLiteral("#9AA3B0FF")
                              : plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("@token:text"));
    t.padding = 10;
    plugins::paintValueText(dc, box, t);
}

} // namespace velmora
