/*
 * Draws the current local time as one line of text. content() declares the editable properties
 * with their defaults and the label texts in two languages. render() reads those properties back
 * by name, fills a ValueText and hands it to paintValueText, so a property renamed in one place
 * must be renamed in the other. Nothing is kept between frames.
 */
#include "packages/plugins/other/time_common/time_common_plugin.h"

#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/time_text.h"
#include "packages/plugins/common/value_text.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"timeCommon": {
  "label": "Time", "description": "The current time as text", "panelTitle": "Time settings",
  "properties": {"format": "Format", "timeSize": "Time size", "lineHeight": "Line height", "textIndent": "Text indent",
    "fontWeight": "Font weight", "color": "Colour", "shadowColor": "Shadow colour", "shadowBlur": "Shadow blur"},
  "options": {"normal": "Normal", "bold": "Bold"},
  "groups": {"basic": "Display", "text": "Text", "shadow": "Shadow"}}})~";

const char *ZH_CN = R"~({"timeCommon": {
  "label": "时间", "description": "以文字显示当前时间", "panelTitle": "时间设置",
  "properties": {"format": "格式", "timeSize": "时间字号", "lineHeight": "行高", "textIndent": "首行缩进",
    "fontWeight": "字重", "color": "颜色", "shadowColor": "阴影颜色", "shadowBlur": "阴影模糊"},
  "options": {"normal": "常规", "bold": "粗体"},
  "groups": {"basic": "显示", "text": "文本", "shadow": "阴影"}}})~";

} // namespace

plugins::TypeContent TimeCommonPlugin::content()
{
    // The defaults for size, format, colours, indent and blur appear again as fallbacks in
    // render(), so change both together.
    std::vector<plugins::PropertySpec> properties = {
        {"format", "text", "HH:mm:ss", "basic"},
        {"timeSize", "number", 28, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 200}}}}},
        {"lineHeight", "number", 1.5, "text"},
        {"textIndent", "number", 0, "text"},
        {"fontWeight", "enum", "bold", "text", {"normal", "bold"}},
        {"color", "color", "@token:primary", "text"},
        {"shadowColor", "color", "#00000000", "shadow"},
        {"shadowBlur", "number", 6, "shadow"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("decorates_other")};
}

QStringList TimeCommonPlugin::themeFollowingProperties() const
{
    // color is the only property here whose default is a theme token; shadowColor starts as a
    // fixed value and is left out.
    return {QStringLiteral("color")};
}

void TimeCommonPlugin::render(DrawContext &dc)
{
    plugins::ValueText t;
    // The clock is read on each call, so the text is only as fresh as the latest render.
    t.value = plugins::formatLocalTime(graphic_clock::nowMs(), styleString(QStringLiteral("format"), QStringLiteral("HH:mm:ss")),
                                       QStringLiteral("zh-CN"), false);
    t.font = plugins::cssFont(styleNumber(QStringLiteral("timeSize"), 28), styleString(QStringLiteral("fontWeight"), QString()));
    t.color = plugins::colorProp(dc, *this, QStringLiteral("color"), QStringLiteral("@token:primary"));
    // A negative indent counts as 0.
    t.padding = std::max(0.0, styleNumber(QStringLiteral("textIndent"), 0));
    t.shadowColor = plugins::colorProp(dc, *this, QStringLiteral("shadowColor"), QStringLiteral("#00000000"));
    t.shadowBlur = styleNumber(QStringLiteral("shadowBlur"), 6);
    const double lineHeight = styleNumber(QStringLiteral("timeSize"), 28) * std::max(0.5, styleNumber(QStringLiteral("lineHeight"), 1.5));
    // The vertical place is worked out below as an offset, so the text is anchored to the top of
    // its box.
    t.valign = QStringLiteral("top");
    // With size 28 and line height 1.5 in a box 50 high this gives 4 + 4.2 = 8.2. A font too tall
    // for the box would give a negative offset, which becomes 0 so that the text starts at the
    // upper edge.
    const double top = std::max(0.0, (dc.bounds().height() - lineHeight) / 2 + (lineHeight - styleNumber(QStringLiteral("timeSize"), 28) * 1.2) / 2);
    plugins::paintValueText(dc, QRectF(0, top, dc.bounds().width(), dc.bounds().height() - top), t);
}

} // namespace velmora
