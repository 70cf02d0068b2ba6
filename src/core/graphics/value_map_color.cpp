/*
 * Reads hex colour text into channels, writes channels back as text, blends two colours and picks
 * a colour along a gradient. A gradient lookup sorts the stops, finds the pair around the ratio
 * and hands both texts to lerpColor, which parses them, mixes the channels and ends in toHex. No
 * state is kept between calls, and unreadable text leads to an empty optional or to one of the
 * given texts, not to an error.
 */
#include "core/graphics/value_map_color.h"

#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace velmora::value_map {
namespace {

// Two hex digits as one channel; -1 when either is not a hex digit.
int channel(QChar hi, QChar lo)
{
    for (const QChar c : {hi, lo}) {
        // toInt alone would take a sign, so "+f" would pass as 15. The 127 bound keeps the
        // argument of std::isxdigit in its valid range.
        if (c.unicode() > 127 || !std::isxdigit(c.toLatin1()))
            return -1;
    }
    const QChar pair[] = {hi, lo};
    return QString(pair, 2).toInt(nullptr, 16);
}

double clamp01(double ratio)
{
    // NaN and both infinities become 0, so a ratio of +infinity gives the start colour, not the
    // end.
    return std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
}

} // namespace

std::optional<Rgba> parseHex(const QString &text)
{
    const QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    const qsizetype n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    const bool shortForm = n <= 4;
    const int channels = int(shortForm ? n : n / 2);
    int values[4] = {0, 0, 0, 255};
    for (int i = 0; i < channels; ++i) {
        // A short form uses its digit twice: "f80" gives ff, 88 and 00, while "ff8800" is read in
        // pairs. Without alpha digits values[3] stays 255.
        const int value = channel(hex.at(shortForm ? i : 2 * i), hex.at(shortForm ? i : 2 * i + 1));
        if (value < 0)
            return std::nullopt;
        values[i] = value;
    }
    return Rgba{values[0], values[1], values[2], values[3]};
}

QString toHex(const Rgba &c)
{
    auto pair = [](int v) { return QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QLatin1Char('0')); };
    QString out = QLatin1Char('#') + pair(c.r) + pair(c.g) + pair(c.b);
    if (c.a < 255)
        out += pair(c.a);
    return out;
}

QString lerpColor(const QString &start, const QString &end, double ratio)
{
    const auto a = parseHex(start);
    const auto b = parseHex(end);
    if (!a && !b)
        return start;
    if (!a || !b)
        return a ? start : end;
    const double t = clamp01(ratio);
    // Rounds to the nearest step: 0 to 255 at 0.5 is 127.5, which becomes 128 and prints as "80".
    auto mix = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return toHex({mix(a->r, b->r), mix(a->g, b->g), mix(a->b, b->b), mix(a->a, b->a)});
}

QString interpolateColor(const QJsonArray &colorStops, double ratio)
{
    struct Stop
    {
        double offset;
        QString color;
    };
    std::vector<Stop> stops;
    for (const QJsonValue &v : colorStops) {
        const QJsonObject o = v.toObject();
        stops.push_back({o.value(QLatin1String("offset")).toDouble(), o.value(QLatin1String("color")).toString()});
    }
    if (stops.empty())
        return {};
    if (stops.size() == 1)
        return stops.front().color;
    // The sort is stable, so stops with the same offset stay in the order they were given.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop &x, const Stop &y) { return x.offset < y.offset; });
    const double t = clamp01(ratio);
    // The last stop first: where stops share an offset, that offset shows the later colour.
    if (t >= stops.back().offset)
        return stops.back().color;
    if (t <= stops.front().offset)
        return stops.front().color;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const Stop &s = stops[i];
        const Stop &e = stops[i + 1];
        if (s.offset <= t && t <= e.offset) {
            const double span = e.offset - s.offset;
            // Stops at 0.2 and 0.6 with t = 0.3 give 0.1 / 0.4, a quarter of the way.
            return lerpColor(s.color, e.color, span == 0 ? 1.0 : (t - s.offset) / span);
        }
    }
    return stops.back().color;
}

QString displayColor(const QJsonValue &color, const QString &fallback)
{
    const QString text = color.toString();
    if (text.isEmpty())
        return fallback;
    if (text.size() == 9 && text.startsWith(QLatin1Char('#')))
        return text.left(7);
    return text;
}

} // namespace velmora::value_map
