/*
 * Turns a tag's value and quality into presentation values such as colours, ratios and blinking,
 * following the entries of a value map. resolveValueMap picks the entries of one tag, sorts them
 * by priority and computes a value for each by its type, with later entries replacing earlier ones
 * for the same target. Bad quality bypasses the types and uses a fixed substitute. useValueMap
 * wraps that result for one graphic, adding a combined blink and degraded state over the targets
 * it is given.
 */
#include "core/graphics/value_map.h"

#include "core/graphics/value_map_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::value_map {
namespace {

struct Match
{
    QJsonObject band;
    bool degraded = false;
};

double ratioOf(const QJsonObject &entry, double value, const ResolveOptions &options)
{
    const QJsonObject range = entry.value(QLatin1String("range")).toObject();
    double min = 0;
    double max = 100;
    // Custom limits belong to the entry; otherwise the tag's own limits apply, each falling back
    // separately, so a tag with just tagMax 50 runs from 0 to 50.
    if (range.value(QLatin1String("rangeMode")).toString() == QLatin1String("custom")) {
        min = range.value(QLatin1String("customMin")).toDouble(0);
        max = range.value(QLatin1String("customMax")).toDouble(100);
    } else {
        min = options.tagMin.value_or(0);
        max = options.tagMax.value_or(100);
    }
    // Equal limits would divide by zero, so they give 0 for any value.
    if (!std::isfinite(min) || !std::isfinite(max) || min == max)
        return 0;
    // 45 in a range of 20 to 70 gives 25 / 50 = 0.5. Reversed limits work as well: 25 in 100 to 0
    // gives -75 / -100 = 0.75.
    const double r = (value - min) / (max - min);
    return std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0;
}

std::optional<Match> matchThreshold(const QJsonArray &thresholds, double value)
{
    std::vector<QJsonObject> bands;
    for (const QJsonValue &b : thresholds)
        bands.push_back(b.toObject());
    if (bands.empty())
        return std::nullopt;
    auto minOf = [](const QJsonObject &b) { return b.value(QLatin1String("min")).toDouble(); };
    // Sorted so that front and back are the lowest and highest bands by min. Where bands overlap,
    // the one with the lower min wins, and equal mins keep their stored order.
    std::stable_sort(bands.begin(), bands.end(),
                     [&](const QJsonObject &x, const QJsonObject &y) { return minOf(x) < minOf(y); });
    for (const QJsonObject &b : bands) {
        // The max is exclusive, so with bands 0 to 50 and 50 to 100 a value of 50 belongs to the
        // second, and 100 belongs to neither.
        if (minOf(b) <= value && value < b.value(QLatin1String("max")).toDouble())
            return Match{b, false};
    }
    // Outside every band or in a gap: the nearest end answers, degraded.
    return Match{value < minOf(bands.front()) ? bands.front() : bands.back(), true};
}

bool isNone(const QJsonValue &v)
{
    // 0 and false are real values and are kept; an empty string is not.
    return v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty());
}

} // namespace

BlinkSetting BlinkSetting::fromJson(const QJsonObject &json)
{
    BlinkSetting b;
    b.mode = json.value(QLatin1String("mode")).toString(b.mode);
    // An absent or fractional interval is stored as 0, not as the member's default of 400.
    // effectiveInterval turns it into 400 when displayed, and toJson writes the raw number back
    // unclamped.
    b.interval = json.value(QLatin1String("interval")).toInt(0);
    b.dutyCycle = json.value(QLatin1String("dutyCycle")).toDouble(b.dutyCycle);
    b.blinkColor = json.value(QLatin1String("blinkColor")).toString(b.blinkColor);
    return b;
}

QJsonObject BlinkSetting::toJson() const
{
    return {{QStringLiteral("mode"), mode},
            {QStringLiteral("interval"), interval},
            {QStringLiteral("dutyCycle"), dutyCycle},
            {QStringLiteral("blinkColor"), blinkColor}};
}

QJsonValue defaultBadValue(const QString &target)
{
    if (target == QLatin1String("fill") || target == QLatin1String("stroke") || target == QLatin1String("textColor"))
        return QStringLiteral("#595959");
    if (target == QLatin1String("text"))
        return QStringLiteral("?");
    if (target == QLatin1String("visible"))
        return true;
    if (target == QLatin1String("opacity"))
        return 0.7;
    if (target == QLatin1String("width") || target == QLatin1String("height") || target == QLatin1String("rotation"))
        return 0;
    // The empty string counts as none in resolveValueMap, so a bad "custom" target without its own
    // badQualityValue gets no result and pick returns its fallback.
    if (target == QLatin1String("custom"))
        return QString();
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<double> numericValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble()) : std::nullopt;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return value.toString().isEmpty() ? std::nullopt : std::optional<double>(0); // " " is 0 in JavaScript
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

Resolution resolveValueMap(const QJsonValue &valueMap, const ResolveOptions &options)
{
    Resolution result;
    if (!valueMap.isArray())
        return result;
    // An empty quality counts as good.
    const QString quality = options.quality.isEmpty() ? QStringLiteral("good") : options.quality;
    const bool badQuality = quality != QLatin1String("good");
    const std::optional<double> numeric = numericValue(options.value);

    std::vector<QJsonObject> entries;
    for (const QJsonValue &v : valueMap.toArray()) {
        const QJsonObject e = v.toObject();
        if (!e.isEmpty() && e.value(QLatin1String("tagId")).toString() == options.tagId)
            entries.push_back(e);
    }
    // Ascending order makes the highest priority the last to be inserted. The sort is stable, so
    // of two entries with equal priority the later one in the array wins.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("priority")).toDouble(0) < b.value(QLatin1String("priority")).toDouble(0);
    });

    for (const QJsonObject &entry : entries) {
        const QString target = entry.value(QLatin1String("target")).toString();
        const QString type = entry.value(QLatin1String("type")).toString();
        Resolved r;
        if (badQuality) {
            const QJsonValue own = entry.value(QLatin1String("badQualityValue"));
            // An entry's own null is not undefined, so it replaces the default and is then skipped
            // by isNone: such an entry yields nothing under bad quality.
            r.value = own.isUndefined() ? defaultBadValue(target) : own;
            r.degraded = true;
        } else if (type == QLatin1String("expression")) {
            const QString expression = entry.value(QLatin1String("expression")).toString();
            if (expression.isEmpty() || !options.evaluate)
                continue;
            // A value that is not a number still reaches the expression, with ratio 0; the other
            // types skip the entry instead.
            const double ratio = numeric ? ratioOf(entry, *numeric, options) : 0;
            r.value = options.evaluate(expression, {{QStringLiteral("value"), options.value},
                                                    {QStringLiteral("quality"), quality},
                                                    {QStringLiteral("ratio"), ratio}});
        } else {
            if (!numeric)
                continue;
            const double ratio = ratioOf(entry, *numeric, options);
            if (type == QLatin1String("linear")) {
                r.value = ratio;
            } else if (type == QLatin1String("gradient")) {
                const QJsonArray stops =
                    entry.value(QLatin1String("gradient")).toObject().value(QLatin1String("colorStops")).toArray();
                r.value = interpolateColor(stops, ratio);
            } else if (type == QLatin1String("threshold")) {
                const auto match = matchThreshold(entry.value(QLatin1String("thresholds")).toArray(), *numeric);
                if (!match)
                    continue;
                r.value = match->band.value(QLatin1String("color"));
                // A band without a blink object leaves r.blink empty, which also removes the
                // blinking of a lower-priority entry for the same target once r is inserted.
                if (const QJsonValue blink = match->band.value(QLatin1String("blink")); blink.isObject())
                    r.blink = BlinkSetting::fromJson(blink.toObject());
                r.degraded = match->degraded;
            } else {
                continue;
            }
        }
        // Skipping keeps the result of a lower-priority entry. If priority 1 gave a fill of
        // "#595959" and priority 5 gives "", the fill stays "#595959".
        if (isNone(r.value))
            continue;
        // The whole Resolved is replaced; value, blink and degraded are never mixed from two
        // entries.
        result.insert(target, r);
    }
    return result;
}

QJsonValue ValueMapView::pick(const QString &target, const QJsonValue &fallback) const
{
    const auto it = resolved.constFind(target);
    // A degraded value is returned like any other; the fallback is for targets with no result.
    return it == resolved.constEnd() ? fallback : it->value;
}

ValueMapView useValueMap(const QJsonValue &valueMap, const QStringList &targets, const ResolveOptions &options)
{
    ValueMapView view;
    // True for any non-empty array, even when none of its entries belongs to the tag.
    view.hasValueMap = valueMap.isArray() && !valueMap.toArray().isEmpty();
    view.resolved = resolveValueMap(valueMap, options);
    for (const QString &target : targets) {
        // Resolved targets outside the given list stay available to pick but do not affect blink
        // or degraded.
        const auto it = view.resolved.constFind(target);
        if (it == view.resolved.constEnd())
            continue;
        // The order of targets decides, not priority: if both fill and text blink and fill is
        // listed first, the fill's setting is used.
        if (!view.blink && it->blink)
            view.blink = it->blink;
        view.degraded = view.degraded || it->degraded;
    }
    return view;
}

} // namespace velmora::value_map
