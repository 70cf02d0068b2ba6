/*
 * Turns a stored target time into a string of remaining time and paints it on flip tiles.
 * remainingAt does the calculation from a time passed in, so its result depends on that argument
 * and the properties, while render supplies the current clock value. Nothing is kept between
 * draws; each one parses the target again.
 */
#include "packages/plugins/other/countdown/countdown_plugin.h"

#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/flip_digits.h"
#include "packages/plugins/common/tag_display.h"

#include <QDateTime>

namespace velmora {
namespace {

const char *EN_US = R"~({"countdown": {
  "label": "Countdown", "description": "Time left until a moment, on flip tiles", "panelTitle": "Countdown settings",
  "properties": {"dataset": "Target time", "showDay": "Show days", "flipperWidth": "Tile width", "flipperHeight": "Tile height",
    "flipperGap": "Tile gap", "tileColor": "Tile colour", "textColor": "Digit colour"},
  "groups": {"basic": "Countdown", "style": "Tiles"}}})~";

const char *ZH_CN = R"~({"countdown": {
  "label": "倒计时", "description": "以翻牌显示距目标时刻的剩余时间", "panelTitle": "倒计时设置",
  "properties": {"dataset": "目标时间", "showDay": "显示天数", "flipperWidth": "翻牌宽度", "flipperHeight": "翻牌高度",
    "flipperGap": "翻牌间距", "tileColor": "翻牌颜色", "textColor": "数字颜色"},
  "groups": {"basic": "倒计时", "style": "翻牌"}}})~";

} // namespace

// The names here must match those read in remainingAt and render, and the keys in both message
// tables.
plugins::TypeContent CountdownPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"dataset", "text", "2027-01-01 00:00:00", "basic"},
        {"showDay", "boolean", true, "basic"},
        {"flipperWidth", "number", 40, "style"},
        {"flipperHeight", "number", 60, "style"},
        {"flipperGap", "number", 6, "style"},
        {"tileColor", "color", "#1F2A3AFF", "style"},
        {"textColor", "color", "#FFFFFFFF", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("decorates_other")};
}

QString CountdownPlugin::remainingAt(qint64 nowMs) const
{
    const QString stored = styleString(QStringLiteral("dataset"), QString()).trimmed();
    QDateTime target = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The second attempt accepts ISO forms such as "2027-01-01T00:00:00" or a date alone, which
    // means midnight.
    if (!target.isValid())
        target = QDateTime::fromString(stored, Qt::ISODate);
    // Whole seconds, rounded down: 1999 ms left counts as 1. A passed or invalid target gives 0,
    // so the divisions below never see a negative number.
    qint64 left = target.isValid() ? std::max<qint64>(0, (target.toMSecsSinceEpoch() - nowMs) / 1000) : 0;
    // Two is a minimum width, not a limit: 123 days stay "123", and the string grows by one
    // character.
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const qint64 seconds = left % 60, minutes = left / 60 % 60;
    // Without days the hours are not reduced modulo 24, so no time is lost: 90061 seconds give
    // "25:01:01" here and "01:01:01:01" below.
    if (!getStyleProp(QStringLiteral("showDay"), true).toBool(true))
        return two(left / 3600) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    return two(left / 86400) + QLatin1Char(':') + two(left / 3600 % 24) + QLatin1Char(':') + two(minutes)
           + QLatin1Char(':') + two(seconds);
}

void CountdownPlugin::render(DrawContext &dc)
{
    plugins::FlipTiles tiles;
    tiles.width = styleNumber(QStringLiteral("flipperWidth"), 40);
    tiles.height = styleNumber(QStringLiteral("flipperHeight"), 60);
    tiles.gap = styleNumber(QStringLiteral("flipperGap"), 6);
    tiles.tileColor = plugins::colorProp(dc, *this, QStringLiteral("tileColor"), QStringLiteral("#1F2A3AFF"));
    tiles.textColor = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("#FFFFFFFF"));
    // Passes the whole box as the area; tile sizes come from the settings and are not fitted to it
    // here.
    plugins::paintFlipDigits(dc, QRectF(QPointF(0, 0), dc.bounds().size()), remainingAt(graphic_clock::nowMs()), tiles);
}

} // namespace velmora
