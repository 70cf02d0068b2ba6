/*
 * Draws one tag's value as a filled bar with the value as text, either lying flat or upright like
 * a tank. render() reads the tag once, turns it into a level between the configured minimum and
 * maximum, and paints the track first, the fill over it and the text last. The two orientations
 * share the colours and text settings but have separate geometry, and the upright one returns
 * early.
 */
#include "packages/plugins/system/tag_progress/tag_progress_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

#include <QFontMetricsF>

namespace velmora {
namespace {

const char *EN_US = R"~({"tagProgress": {
  "label": "Tag progress", "description": "One tag as a progress bar or tank level", "panelTitle": "Tag progress settings",
  "properties": {"value": "Value", "unit": "Unit", "decimalPlaces": "Decimal places", "minValue": "Minimum",
    "maxValue": "Maximum", "orientation": "Orientation", "barHeight": "Bar thickness", "progressColor": "Progress colour",
    "trackColor": "Track colour", "textColor": "Text colour", "fontSize": "Font size"},
  "options": {"horizontal": "Horizontal", "vertical": "Upright (tank)"},
  "groups": {"data": "Data", "range": "Range", "style": "Style"}}})~";

const char *ZH_CN = R"~({"tagProgress": {
  "label": "变量进度条", "description": "以进度条或液位罐显示一个变量", "panelTitle": "变量进度条设置",
  "properties": {"value": "数值", "unit": "单位", "decimalPlaces": "小数位数", "minValue": "最小值",
    "maxValue": "最大值", "orientation": "方向", "barHeight": "条宽", "progressColor": "进度颜色",
    "trackColor": "轨道颜色", "textColor": "文字颜色", "fontSize": "字号"},
  "options": {"horizontal": "水平", "vertical": "竖直（液位罐）"},
  "groups": {"data": "数据", "range": "量程", "style": "样式"}}})~";

} // namespace

plugins::TypeContent TagProgressPlugin::content()
{
    // The shared level properties come first and the entries below are appended. render() also
    // reads unit, minValue and maxValue, which are not among the appended ones.
    std::vector<plugins::PropertySpec> properties = plugins::levelProperties("%");
    properties.insert(properties.end(), {
        {"orientation", "enum", "horizontal", "style", {"horizontal", "vertical"}},
        {"barHeight", "number", 16, "style"},
        {"progressColor", "color", "@token:primary", "style"},
        {"trackColor", "color", "@token:border", "style"},
        {"textColor", "color", "@token:text", "style"},
        {"fontSize", "number", 14, "style"},
    });
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system"), true};
}

QStringList TagProgressPlugin::themeFollowingProperties() const
{
    // These are the three colours whose defaults in content() are theme tokens.
    return {QStringLiteral("progressColor"), QStringLiteral("trackColor"), QStringLiteral("textColor")};
}

void TagProgressPlugin::render(DrawContext &dc)
{
    plugins::QualityLook quality(dc, *this);
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const plugins::TagReading reading = plugins::readTag(*this, 1);
    // The level is used below as a share of the bar's length, so 0.5 fills half.
    const double level = plugins::fraction(reading, styleNumber(QStringLiteral("minValue"), 0),
                                           styleNumber(QStringLiteral("maxValue"), 100));
    const QString track = plugins::colorProp(dc, *this, QStringLiteral("trackColor"), QStringLiteral("@token:border"));
    const QString fill = plugins::colorProp(dc, *this, QStringLiteral("progressColor"), QStringLiteral("@token:primary"));
    const double fontSize = std::clamp(styleNumber(QStringLiteral("fontSize"), 14), 6.0, 96.0);
    plugins::ValueText t;
    t.value = reading.text;
    // The unit is dropped when the reading is not a number, so a text reading does not get a
    // percent sign after it.
    t.unit = reading.hasNumber() ? styleString(QStringLiteral("unit"), QStringLiteral("%")) : QString();
    t.font = plugins::cssFont(fontSize, QStringLiteral("bold"));
    t.color = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("@token:text"));
    t.unitColor = t.color;
    t.padding = 0;
    const double thickness = std::max(2.0, styleNumber(QStringLiteral("barHeight"), 16));
    if (styleString(QStringLiteral("orientation"), QStringLiteral("horizontal")) == QLatin1String("vertical")) {
        // A tank: the level rises from the bottom, the value sits under the body.
        const double textH = fontSize * 1.6;
        // The body takes half the width, or barHeight if that is larger, but never more than the
        // element. At 280 x 80 with font size 14 the text strip takes 22.4, leaving a body 140
        // wide and 57.6 high that starts at x = 70. The height stays at least 4 even when the text
        // strip needs more than the element has.
        const QRectF body(std::max(0.0, (w - std::max(thickness, w * 0.5)) / 2), 0, std::min(w, std::max(thickness, w * 0.5)),
                          std::max(4.0, h - textH));
        dc.fillRoundedRect(body, 4, track);
        // Y grows downwards, so the fill starts above the bottom edge by its own height. At level
        // 0.5 in a body 57.6 high it runs from 28.8 to 57.6.
        const double filled = body.height() * level;
        dc.fillRoundedRect(QRectF(body.left(), body.bottom() - filled, body.width(), filled), 4, fill);
        t.align = QStringLiteral("center");
        plugins::paintValueText(dc, QRectF(0, body.bottom(), w, textH), t);
        return;
    }
    // Room is measured from a fixed sample and not from the current text, so the bar keeps its
    // length while the value changes.
    const double textW = QFontMetricsF(t.font).horizontalAdvance(QStringLiteral("100.0 %")) + 8;
    const QRectF bar(0, (h - thickness) / 2, std::max(4.0, w - textW), std::min(thickness, h));
    dc.fillRoundedRect(bar, bar.height() / 2, track);
    // The fill is at least as wide as the bar is high, so its round ends keep their shape: at
    // level 0.01 a bar 220 by 16 gets a fill 16 wide, not 2.2. That minimum would show a dot at
    // level 0, hence the test.
    if (level > 0)
        dc.fillRoundedRect(QRectF(bar.left(), bar.top(), std::max(bar.height(), bar.width() * level), bar.height()),
                           bar.height() / 2, fill);
    t.align = QStringLiteral("right");
    // The text box takes what the bar leaves on the right, and right alignment holds the text
    // against the element's edge.
    plugins::paintValueText(dc, QRectF(bar.right(), 0, w - bar.right(), h), t);
}

} // namespace velmora
