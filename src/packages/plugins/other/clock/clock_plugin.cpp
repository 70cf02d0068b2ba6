/*
 * Paints an analogue clock from the current time on every render and keeps no state between draws.
 * All lengths derive from one radius, so the dial scales with the smaller side of the box. Layers
 * go from back to front: rim, ticks, hour, minute and second hand, then the hub that covers where
 * the hands meet.
 */
#include "packages/plugins/other/clock/clock_plugin.h"

#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/tag_display.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace velmora {
namespace {

const char *EN_US = R"~({"clock": {
  "label": "Clock", "description": "An analogue clock", "panelTitle": "Clock settings",
  "properties": {"color1": "Dial colour", "color2": "Hand colour", "color3": "Second hand colour", "borderWidth": "Rim width"},
  "groups": {"style": "Style"}}})~";

const char *ZH_CN = R"~({"clock": {
  "label": "时钟", "description": "指针式时钟", "panelTitle": "时钟设置",
  "properties": {"color1": "表盘颜色", "color2": "指针颜色", "color3": "秒针颜色", "borderWidth": "表圈宽度"},
  "groups": {"style": "样式"}}})~";

} // namespace

plugins::TypeContent ClockPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"color1", "color", "@token:primary", "style"},
        {"color2", "color", "@token:text", "style"},
        {"color3", "color", "#F5222DFF", "style"},
        {"borderWidth", "number", 4, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 40}}}}},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("decorates_other")};
}

void ClockPlugin::render(DrawContext &dc)
{
    QPainter &p = dc.ctx().painter();
    // Reads a colour property and resolves it to a QColor, which the QPainter calls below need.
    const auto color = [&](const char *key, const char *fallback) {
        return dc.ctx().resolveColor(plugins::colorProp(dc, *this, QLatin1String(key), QLatin1String(fallback)));
    };
    const QColor dial = color("color1", "@token:primary"), hands = color("color2", "@token:text"),
                 second = color("color3", "#F5222DFF");
    const QPointF c(dc.bounds().width() / 2, dc.bounds().height() / 2);
    const double rim = std::clamp(styleNumber(QStringLiteral("borderWidth"), 4), 0.0, 40.0);
    // Half the rim lies outside the radius, and one more unit stays free. At 200 x 200 with rim 4,
    // r is 97 and the rim covers 95..99. The minimum of 2 keeps the radius positive in tiny boxes.
    const double r = std::max(2.0, std::min(c.x(), c.y()) - rim / 2 - 1);
    const QTime now = QDateTime::fromMSecsSinceEpoch(graphic_clock::nowMs()).time();
    // Takes turns clockwise from twelve o'clock. Angle 0 points right and y grows downwards, hence
    // the quarter turn taken off: 0.25 turns gives angle 0, three o'clock.
    const auto hand = [&](double turns, double length, double width, const QColor &ink) {
        const double a = turns * 2 * M_PI - M_PI / 2;
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * r * length);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // Skipped at zero because Qt draws a pen of width 0 as a one-pixel line, not as nothing.
    if (rim > 0) {
        p.setPen(QPen(dial, rim));
        p.drawEllipse(c, r, r);
    }
    // Ticks sit 6 degrees apart. Every fifth is longer and thicker, reaching in to 0.82 of the
    // radius instead of 0.9.
    for (int i = 0; i < 60; ++i) {
        const double a = i * M_PI / 30;
        const double inner = i % 5 == 0 ? 0.82 : 0.9;
        p.setPen(QPen(dial, i % 5 == 0 ? std::max(1.5, r * 0.03) : 1));
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * inner, c + QPointF(std::cos(a), std::sin(a)) * r * 0.95);
    }
    // The minutes carry the hour hand on between hours: 15:30 gives 3.5 / 12 of a turn, or 105
    // degrees.
    hand((now.hour() % 12 + now.minute() / 60.0) / 12, 0.5, std::max(2.0, r * 0.06), hands);
    hand((now.minute() + now.second() / 60.0) / 60, 0.72, std::max(1.5, r * 0.04), hands);
    hand(now.second() / 60.0, 0.85, std::max(1.0, r * 0.015), second);
    p.setPen(Qt::NoPen);
    p.setBrush(second);
    p.drawEllipse(c, r * 0.04 + 1, r * 0.04 + 1);
    p.restore();
}

} // namespace velmora
