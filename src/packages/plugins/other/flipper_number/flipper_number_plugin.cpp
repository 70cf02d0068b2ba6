/*
 * Formats a number as a padded string and paints it on flip tiles. digits decides every character,
 * including the sign and the dashes for a missing number, and render only gathers the tile
 * settings and hands both to paintFlipDigits.
 */
#include "packages/plugins/other/flipper_number/flipper_number_plugin.h"

#include "packages/plugins/common/flip_digits.h"
#include "packages/plugins/common/tag_display.h"

#include <cmath>

namespace velmora {
namespace {

// The outer key is MESSAGE_KEY, "flipperNumber", which differs from the type name
// "flipper-number".
const char *EN_US = R"~({"flipperNumber": {
  "label": "Flip number", "description": "A number on flip tiles", "panelTitle": "Flip number settings",
  "properties": {"dataset": "Number", "flipperLength": "Digits", "flipperWidth": "Tile width", "flipperHeight": "Tile height",
    "flipperGap": "Tile gap", "shadow": "Shadow", "tileColor": "Tile colour", "textColor": "Digit colour"},
  "groups": {"basic": "Number", "style": "Tiles"}}})~";

const char *ZH_CN = R"~({"flipperNumber": {
  "label": "翻牌器", "description": "以翻牌显示数字", "panelTitle": "翻牌器设置",
  "properties": {"dataset": "数字", "flipperLength": "位数", "flipperWidth": "翻牌宽度", "flipperHeight": "翻牌高度",
    "flipperGap": "翻牌间距", "shadow": "阴影", "tileColor": "翻牌颜色", "textColor": "数字颜色"},
  "groups": {"basic": "数字", "style": "翻牌"}}})~";

} // namespace

plugins::TypeContent FlipperNumberPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"dataset", "number", 2026, "basic", {}, QJsonObject{{"ui", QJsonObject{{"dataBindable", true}}}}},
        {"flipperLength", "number", 6, "basic", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 1}, {"max", 20}}}}},
        {"flipperWidth", "number", 40, "style"},
        {"flipperHeight", "number", 60, "style"},
        {"flipperGap", "number", 6, "style"},
        {"shadow", "boolean", true, "style"},
        {"tileColor", "color", "#1F2A3AFF", "style"},
        {"textColor", "color", "#FFFFFFFF", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("decorates_other")};
}

QString FlipperNumberPlugin::digits() const
{
    // Clamped to the same 1..20 that the settings schema declares, since the length also sizes the
    // string of dashes.
    const int length = std::clamp(int(styleNumber(QStringLiteral("flipperLength"), 6)), 1, 20);
    // NAN as the fallback makes a missing number distinct from 0, so it shows dashes and not
    // zeros.
    const double value = styleNumber(QStringLiteral("dataset"), NAN);
    // The limit of 1e18 keeps the rounded value within qint64, whose maximum is about 9.2e18.
    if (!std::isfinite(value) || std::abs(value) >= 1e18)
        return QString(length, QLatin1Char('-'));
    const qint64 whole = qint64(std::llround(value));
    // The minus sign uses one of the places: with length 6, 2026 gives "002026" and -42 gives
    // "-00042". Padding never cuts, so 1234567 keeps its seven digits and the row becomes longer
    // than the setting.
    const QString text = QString::number(std::abs(whole)).rightJustified(whole < 0 ? length - 1 : length, QLatin1Char('0'));
    return whole < 0 ? QLatin1Char('-') + text : text;
}

void FlipperNumberPlugin::render(DrawContext &dc)
{
    plugins::FlipTiles tiles;
    tiles.width = styleNumber(QStringLiteral("flipperWidth"), 40);
    tiles.height = styleNumber(QStringLiteral("flipperHeight"), 60);
    tiles.gap = styleNumber(QStringLiteral("flipperGap"), 6);
    // The fallback appears twice: once for an absent property, once for a stored value that is not
    // a boolean.
    tiles.shadow = getStyleProp(QStringLiteral("shadow"), true).toBool(true);
    tiles.tileColor = plugins::colorProp(dc, *this, QStringLiteral("tileColor"), QStringLiteral("#1F2A3AFF"));
    tiles.textColor = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("#FFFFFFFF"));
    plugins::paintFlipDigits(dc, QRectF(QPointF(0, 0), dc.bounds().size()), digits(), tiles);
}

} // namespace velmora
