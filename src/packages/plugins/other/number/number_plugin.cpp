/*
 * Shows a number that counts from a start value to its target and then stays there. The first
 * render records the start time in m_startedMs; later renders pass the time since then to textAt,
 * which computes the text without changing any state. showsTime uses the same start and duration
 * to tell when the count has ended.
 */
#include "packages/plugins/other/number/number_plugin.h"

#include "core/base/js_number.h"
#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

#include <cmath>

namespace velmora {
namespace {

// The ~ delimiter is needed: "Duration (s)" contains a closing bracket followed by a quote, which
// would end a plain raw string early.
const char *EN_US = R"~({"number": {
  "label": "Number", "description": "A number counting up to its value", "panelTitle": "Number settings",
  "properties": {"dataset": "Number", "from": "Count from", "dur": "Duration (s)", "precision": "Decimals",
    "showSeparator": "Thousands separator", "numberSize": "Number size", "prefixText": "Prefix", "suffixText": "Suffix",
    "color": "Colour"},
  "groups": {"basic": "Number", "style": "Style"}}})~";

const char *ZH_CN = R"~({"number": {
  "label": "数字", "description": "滚动计数到目标值的数字", "panelTitle": "数字设置",
  "properties": {"dataset": "数字", "from": "起始值", "dur": "时长（秒）", "precision": "小数位数",
    "showSeparator": "千分位", "numberSize": "数字字号", "prefixText": "前缀", "suffixText": "后缀",
    "color": "颜色"},
  "groups": {"basic": "数字", "style": "样式"}}})~";

// Adds thousands separators to a fixed-point string, leaving sign and decimals alone:
// "-1234567.89" becomes "-1,234,567.89".
QString grouped(const QString &fixed)
{
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    const qsizetype firstDigit = whole.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Works from the right so that an insertion does not shift the positions still to come.
    // Stopping at firstDigit prevents a leading comma: "-123456" gives "-123,456", not
    // "-,123,456".
    for (qsizetype i = whole.size() - 3; i > firstDigit; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return dot < 0 ? whole : whole + fixed.mid(dot);
}

} // namespace

plugins::TypeContent NumberPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"dataset", "number", 123456, "basic", {}, QJsonObject{{"ui", QJsonObject{{"dataBindable", true}}}}},
        {"from", "number", 0, "basic"},
        {"dur", "number", 2, "basic", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 60}}}}},
        {"precision", "number", 0, "basic", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 6}}}}},
        {"showSeparator", "boolean", true, "basic"},
        {"numberSize", "number", 36, "style"},
        {"prefixText", "text", "", "style"},
        {"suffixText", "text", "", "style"},
        {"color", "color", "@token:primary", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("decorates_other")};
}

bool NumberPlugin::showsTime() const
{
    // Until the count has run its course; not yet shown counts as counting.
    return m_startedMs < 0
           || graphic_clock::nowMs() - m_startedMs < qint64(std::clamp(styleNumber(QStringLiteral("dur"), 2), 0.0, 60.0) * 1000);
}

QString NumberPlugin::textAt(qint64 elapsedMs) const
{
    const double to = styleNumber(QStringLiteral("dataset"), 0);
    const double from = styleNumber(QStringLiteral("from"), 0);
    const double dur = std::clamp(styleNumber(QStringLiteral("dur"), 2), 0.0, 60.0) * 1000;
    // A duration of 0 goes straight to the end and avoids dividing by zero.
    const double t = dur > 0 ? std::clamp(double(elapsedMs) / dur, 0.0, 1.0) : 1;
    // Fast at first, slowing towards the end. Halfway from 0 to 123456, eased is 1 - 0.125 =
    // 0.875, which shows 108,024.
    const double eased = 1 - std::pow(1 - t, 3);
    const double value = std::isfinite(to) && std::isfinite(from) ? from + (to - from) * eased : NAN;
    const int precision = std::clamp(int(styleNumber(QStringLiteral("precision"), 0)), 0, 6);
    // Without a finite start and target the text is "--", which skips the grouping but still gets
    // prefix and suffix.
    QString text = std::isfinite(value) ? js::toFixed(value, precision) : QStringLiteral("--");
    if (std::isfinite(value) && getStyleProp(QStringLiteral("showSeparator"), true).toBool(true))
        text = grouped(text);
    return styleString(QStringLiteral("prefixText"), QString()) + text + styleString(QStringLiteral("suffixText"), QString());
}

void NumberPlugin::render(DrawContext &dc)
{
    const qint64 now = graphic_clock::nowMs();
    // Set on the first draw only, so the count begins when the number is first drawn and every
    // later draw measures from that moment.
    if (m_startedMs < 0)
        m_startedMs = now;
    plugins::ValueText t;
    t.value = textAt(now - m_startedMs);
    t.font = plugins::cssFont(std::clamp(styleNumber(QStringLiteral("numberSize"), 36), 6.0, 300.0), QStringLiteral("bold"));
    t.color = plugins::colorProp(dc, *this, QStringLiteral("color"), QStringLiteral("@token:primary"));
    t.align = QStringLiteral("center");
    plugins::paintValueText(dc, QRectF(QPointF(0, 0), dc.bounds().size()), t);
}

} // namespace velmora
