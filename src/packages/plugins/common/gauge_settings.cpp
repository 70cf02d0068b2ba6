/*
 * Declares the settings of a gauge dial, labels them, and reads them from a graphic into the
 * GaugeChart to be drawn. Value, unit, decimals and range come from the level properties, while
 * the angles, thresholds and colours are added here. The fallbacks in gaugeChart repeat the
 * declared defaults, so the two must change together.
 */
#include "packages/plugins/common/gauge_settings.h"

#include "packages/plugins/common/chart_theme.h"
#include "packages/plugins/common/tag_display.h"

namespace velmora::plugins {

std::vector<PropertySpec> gaugeProperties()
{
    // The level properties come first, so the value and range fields precede the dial's own in the
    // resulting list.
    std::vector<PropertySpec> properties = levelProperties("");
    const std::vector<PropertySpec> dial = {
        {"startAngle", "number", 225, "range"},
        {"endAngle", "number", -45, "range"},
        {"splitNumber", "number", 10, "range", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 1}, {"max", 50}}}}},
        {"warningValue", "number", 70, "alarm"},
        {"dangerValue", "number", 90, "alarm"},
        {"normalColor", "color", "#52C41AFF", "alarm"},
        {"warningColor", "color", "#FAAD14FF", "alarm"},
        {"dangerColor", "color", "#F5222DFF", "alarm"},
        {"textColor", "color", "@token:text", "style"},
    };
    properties.insert(properties.end(), dial.begin(), dial.end());
    return properties;
}

QJsonObject gaugeLabels(const QString &locale)
{
    static const QJsonObject en = localeTable(R"~({"properties": {"value": "Value", "unit": "Unit",
        "decimalPlaces": "Decimal places", "minValue": "Minimum", "maxValue": "Maximum", "startAngle": "Start angle",
        "endAngle": "End angle", "splitNumber": "Ticks", "warningValue": "Warning value", "dangerValue": "Danger value",
        "normalColor": "Normal colour", "warningColor": "Warning colour", "dangerColor": "Danger colour",
        "textColor": "Text colour"},
        "groups": {"data": "Data", "range": "Range", "alarm": "Thresholds", "style": "Style"}})~");
    static const QJsonObject zh = localeTable(R"~({"properties": {"value": "数值", "unit": "单位",
        "decimalPlaces": "小数位数", "minValue": "最小值", "maxValue": "最大值", "startAngle": "起始角度",
        "endAngle": "结束角度", "splitNumber": "刻度数", "warningValue": "警告值", "dangerValue": "危险值",
        "normalColor": "正常颜色", "warningColor": "警告颜色", "dangerColor": "危险颜色", "textColor": "文字颜色"},
        "groups": {"data": "数据", "range": "量程", "alarm": "阈值", "style": "样式"}})~");
    return locale == QLatin1String("zh-CN") ? zh : en;
}

chart::GaugeChart gaugeChart(DrawContext &dc, const BasePlugin &graphic)
{
    chart::GaugeChart g;
    g.theme = chartTheme(dc, graphic);
    // The reading prefers a live "text" over the stored "value". A tag without a readable number
    // gives NaN here, which is passed on as it is.
    const TagReading reading = readTag(graphic, 1);
    g.value = reading.number;
    g.min = graphic.styleNumber(QStringLiteral("minValue"), 0);
    g.max = graphic.styleNumber(QStringLiteral("maxValue"), 100);
    g.startAngle = graphic.styleNumber(QStringLiteral("startAngle"), 225);
    g.endAngle = graphic.styleNumber(QStringLiteral("endAngle"), -45);
    // The cast drops any fraction, so 7.9 becomes 7 ticks.
    g.ticks = int(graphic.styleNumber(QStringLiteral("splitNumber"), 10));
    g.warning = graphic.styleNumber(QStringLiteral("warningValue"), 70);
    g.danger = graphic.styleNumber(QStringLiteral("dangerValue"), 90);
    const auto color = [&](const char *key, const char *fallback) {
        // Two steps: colorProp reads the property and resolves theme tokens to a colour text, then
        // resolveColor turns that text into the colour used for painting.
        return dc.ctx().resolveColor(colorProp(dc, graphic, QLatin1String(key), QLatin1String(fallback)));
    };
    g.normalColor = color("normalColor", "#52C41AFF");
    g.warningColor = color("warningColor", "#FAAD14FF");
    g.dangerColor = color("dangerColor", "#F5222DFF");
    // The track has no property of its own. It takes the theme's grid colour, so it follows
    // gridColor, or the border token when that is not set.
    g.trackColor = g.theme.grid;
    g.unit = graphic.styleString(QStringLiteral("unit"), QString());
    // The fallback of 1 matches the one given to readTag above, so the reading's text and the dial
    // use the same number of decimals.
    g.decimals = decimalPlaces(graphic, 1);
    // The dial properties above include no title, so a graphic that gets none from elsewhere has
    // an empty one.
    g.title = graphic.styleString(QStringLiteral("title"), QString());
    return g;
}

} // namespace velmora::plugins
