/*
 * Draws one tag as a ball filled to a level, and declares the properties and the English and
 * Chinese texts for it. render() reads the tag once; the reading sets both the water height,
 * scaled between minValue and maxValue, and the text in the middle. The ring comes first, then the
 * water clipped to a smaller circle, and the text last so that it lies on top of the water.
 */
#include "packages/plugins/system/tag_waterpolo/tag_waterpolo_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {
namespace {

// The outer key equals MESSAGE_KEY, and the keys under "properties" match the property names in
// content(). A property added there needs a label in both language blocks.
const char *EN_US = R"~({"tagWaterpolo": {
  "label": "Water ball", "description": "One tag as a liquid-fill ball", "panelTitle": "Water ball settings",
  "properties": {"value": "Value", "unit": "Unit", "decimalPlaces": "Decimal places", "minValue": "Minimum",
    "maxValue": "Maximum", "valueFontSize": "Value font size", "textColor": "Value colour", "waterColor": "Water colour",
    "trackColor": "Track colour"},
  "groups": {"data": "Data", "range": "Range", "style": "Style"}}})~";

const char *ZH_CN = R"~({"tagWaterpolo": {
  "label": "水球图", "description": "以水球显示一个变量", "panelTitle": "水球图设置",
  "properties": {"value": "数值", "unit": "单位", "decimalPlaces": "小数位数", "minValue": "最小值",
    "maxValue": "最大值", "valueFontSize": "数值字号", "textColor": "数值颜色", "waterColor": "水颜色",
    "trackColor": "轨道颜色"},
  "groups": {"data": "数据", "range": "量程", "style": "样式"}}})~";

} // namespace

plugins::TypeContent TagWaterpoloPlugin::content()
{
    // The shared level properties come first and the four style properties of the ball follow
    // them.
    std::vector<plugins::PropertySpec> properties = plugins::levelProperties("%");
    properties.insert(properties.end(), {
        {"valueFontSize", "number", 24, "style"},
        {"textColor", "color", "@token:text", "style"},
        {"waterColor", "color", "#1890FFFF", "style"},
        {"trackColor", "color", "@token:border", "style"},
    });
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system"), true};
}

// Lists the two colours whose defaults are theme tokens. waterColor has a fixed default and is
// left out.
QStringList TagWaterpoloPlugin::themeFollowingProperties() const
{
    return {QStringLiteral("textColor"), QStringLiteral("trackColor")};
}

void TagWaterpoloPlugin::render(DrawContext &dc)
{
    plugins::QualityLook quality(dc, *this);
    QPainter &p = dc.ctx().painter();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    // The 3 pixels keep the ring's 3-wide pen inside the bounds: 200 by 200 gives r = 97. The
    // lower limit of 1 keeps r positive, as the wave below divides by it.
    const double r = std::max(1.0, std::min(w, h) / 2 - 3);
    const QPointF c(w / 2, h / 2);
    const plugins::TagReading reading = plugins::readTag(*this, 1);
    const double level = plugins::fraction(reading, styleNumber(QStringLiteral("minValue"), 0),
                                           styleNumber(QStringLiteral("maxValue"), 100));
    const auto color = [&](const char *key, const char *fallback) {
        return dc.ctx().resolveColor(plugins::colorProp(dc, *this, QLatin1String(key), QLatin1String(fallback)));
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color("trackColor", "@token:border"), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    QPainterPath ball;
    ball.addEllipse(c, r - 4, r - 4);
    p.setClipPath(ball, Qt::IntersectClip);
    // The surface is a still wave, so a level between two readings reads at a glance.
    const double surface = c.y() + (r - 4) - 2 * (r - 4) * level;
    // At 200 by 200 the centre is at 100 and the inner radius is 93, so level 0 puts the surface
    // at 193, 0.5 at 100 and 1 at 7.
    QPainterPath water;
    water.moveTo(c.x() - r, surface);
    // x / r runs from -1 to 1, which gives two full sine periods across the ball, with a height of
    // 5% of r.
    for (double x = -r; x <= r; x += 2)
        water.lineTo(c.x() + x, surface + std::sin(x / r * M_PI * 2) * r * 0.05);
    water.lineTo(c.x() + r, c.y() + r);
    water.lineTo(c.x() - r, c.y() + r);
    water.closeSubpath();
    QColor fill = color("waterColor", "#1890FFFF");
    // Scales the configured alpha instead of replacing it, so a half-transparent water colour
    // stays lighter than an opaque one.
    fill.setAlphaF(fill.alphaF() * 0.85);
    p.fillPath(water, fill);
    // Drops the ball clip, which would otherwise cut off text wider than the ball.
    p.restore();
    plugins::ValueText t;
    t.value = reading.text;
    // A reading without a number shows its text alone, since a unit after it would make no sense.
    t.unit = reading.hasNumber() ? styleString(QStringLiteral("unit"), QStringLiteral("%")) : QString();
    t.font = plugins::cssFont(std::clamp(styleNumber(QStringLiteral("valueFontSize"), 24), 6.0, r), QStringLiteral("bold"));
    t.unitFont = plugins::cssFont(std::clamp(styleNumber(QStringLiteral("valueFontSize"), 24) * 0.6, 6.0, r));
    t.color = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("@token:text"));
    t.unitColor = t.color;
    t.align = QStringLiteral("center");
    t.padding = 0;
    plugins::paintValueText(dc, QRectF(0, 0, w, h), t);
}

} // namespace velmora
