/*
 * Shows the current time as one line of text over a background colour. On each paint, render()
 * takes the time from graphic_clock, has textAt() format it with the stored pattern, language and
 * weekday switch, and hands the text to the shared value painter. No text is kept between paints,
 * so the display moves on only when it is painted again; showsTime() reports that the content
 * depends on time.
 */
#include "packages/plugins/basic/datetime/datetime_plugin.h"

#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/time_text.h"
#include "packages/plugins/common/value_text.h"

namespace velmora {
namespace {

// The option keys "zh-CN" and "en-US" are the stored locale values themselves, so they must match
// the enum in content() letter for letter. The format patterns have no entries here or in ZH_CN.
const char *EN_US = R"~({"datetime": {
  "label": "Date and time", "description": "The current local date and time", "panelTitle": "Date and time settings",
  "properties": {"format": "Format", "locale": "Language", "showWeekday": "Show weekday", "textColor": "Text colour",
    "fontSize": "Font size", "fontWeight": "Font weight", "fontStyle": "Font style", "textAlign": "Alignment",
    "backgroundColor": "Background"},
  "options": {"zh-CN": "Chinese", "en-US": "English", "normal": "Normal", "bold": "Bold", "italic": "Italic",
    "left": "Left", "center": "Centre", "right": "Right"},
  "groups": {"basic": "Display", "text": "Text"}}})~";

const char *ZH_CN = R"~({"datetime": {
  "label": "日期时间", "description": "显示当前本地日期与时间", "panelTitle": "日期时间设置",
  "properties": {"format": "格式", "locale": "语言", "showWeekday": "显示星期", "textColor": "文字颜色",
    "fontSize": "字号", "fontWeight": "字重", "fontStyle": "字体样式", "textAlign": "对齐",
    "backgroundColor": "背景颜色"},
  "options": {"zh-CN": "中文", "en-US": "英文", "normal": "常规", "bold": "粗体", "italic": "斜体",
    "left": "左", "center": "中", "right": "右"},
  "groups": {"basic": "显示", "text": "文本"}}})~";

} // namespace

plugins::TypeContent DatetimePlugin::content()
{
    // The format is a text property whose patterns are listed under ui.options, whereas locale is
    // an enum with its choices in the entry itself. The defaults for format, locale and
    // showWeekday are repeated in textAt(), the others mostly in render(); change both places
    // together.
    std::vector<plugins::PropertySpec> properties = {
        {"format", "text", "YYYY-MM-DD HH:mm:ss", "basic", {},
         QJsonObject{{"ui", QJsonObject{{"options", QJsonArray{"YYYY-MM-DD HH:mm:ss", "YYYY/MM/DD HH:mm:ss",
                                                               "YYYY-MM-DD", "HH:mm:ss", "YYYY年MM月DD日 HH:mm:ss"}}}}}},
        {"locale", "enum", "zh-CN", "basic", {"zh-CN", "en-US"}},
        {"showWeekday", "boolean", false, "basic"},
        {"textColor", "color", "#EAF2FBFF", "text"},
        {"fontSize", "number", 18, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 200}}}}},
        {"fontWeight", "enum", "normal", "text", {"normal", "bold"}},
        {"fontStyle", "enum", "normal", "text", {"normal", "italic"}},
        {"textAlign", "enum", "center", "text", {"left", "center", "right"}},
        {"backgroundColor", "color", "#00000000", "text"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

QStringList DatetimePlugin::themeFollowingProperties() const
{
    // Only the text colour is named, so backgroundColor is not reported as following the theme.
    return {QStringLiteral("textColor")};
}

// Takes the time as an argument and does not read the clock, so the same ms and settings can be
// formatted for any moment, not just the present.
QString DatetimePlugin::textAt(qint64 ms) const
{
    return plugins::formatLocalTime(ms, styleString(QStringLiteral("format"), QStringLiteral("YYYY-MM-DD HH:mm:ss")),
                                    styleString(QStringLiteral("locale"), QStringLiteral("zh-CN")),
                                    getStyleProp(QStringLiteral("showWeekday"), false).toBool());
}

void DatetimePlugin::render(DrawContext &dc)
{
    // The background goes first because the text is painted over the same area.
    drawBackground(dc, plugins::colorProp(dc, *this, QStringLiteral("backgroundColor"), QStringLiteral("#00000000")));
    plugins::ValueText t;
    t.value = textAt(graphic_clock::nowMs());
    // Weight and style fall back to an empty string here, not to the "normal" declared in
    // content(), which leaves the missing case to cssFont().
    t.font = plugins::cssFont(styleNumber(QStringLiteral("fontSize"), 18), styleString(QStringLiteral("fontWeight"), QString()),
                              styleString(QStringLiteral("fontStyle"), QString()));
    t.color = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("#EAF2FBFF"));
    t.align = styleString(QStringLiteral("textAlign"), QStringLiteral("center"));
    // The rectangle starts at the origin and takes only the size of the bounds, as drawing is in
    // local coordinates: a default item gets (0, 0, 220, 40) wherever it stands on the page.
    plugins::paintValueText(dc, QRectF(QPointF(0, 0), dc.bounds().size()), t);
}

} // namespace velmora
