/*
 * Builds and edits the JSON entries that map a tag to a visual target, and lists which targets and
 * mapping types can be chosen. New entries come from make, and a change of target or type goes
 * through it again, so the type-specific parts start from defaults. The other edits copy the
 * entry, change one nested part and return the copy, leaving the caller's object as it was. Lists
 * built by add pass through normalized before they are returned.
 */
#include "core/graphics/value_map_entries.h"

#include "core/graphics/value_map.h"

#include <algorithm>
#include <cmath>

namespace velmora::value_map {
namespace {

// Decides in make whether a new gradient starts in blue or in neutral grey.
bool isColorTarget(const QString &target)
{
    return target == QLatin1String("fill") || target == QLatin1String("stroke") || target == QLatin1String("textColor");
}

QJsonObject band(double min, double max, const QString &color)
{
    return {{QStringLiteral("min"), min}, {QStringLiteral("max"), max}, {QStringLiteral("color"), color}};
}

QJsonObject stop(double offset, const QString &color)
{
    return {{QStringLiteral("offset"), offset}, {QStringLiteral("color"), color}};
}

} // namespace

std::vector<TargetOption> defaultTargetOptions()
{
    return {{QStringLiteral("fill"),
             {QStringLiteral("gradient"), QStringLiteral("threshold"), QStringLiteral("expression")}},
            {QStringLiteral("height"), {QStringLiteral("linear"), QStringLiteral("expression")}}};
}

// The order of the options matters: add takes the first unused one, so a "tag-value" starts with
// text and a "tag-waterpolo" with fill. Other graphic types get the default options.
std::vector<TargetOption> targetOptionsFor(const QString &graphicType)
{
    const TargetOption text{QStringLiteral("text"), {QStringLiteral("value"), QStringLiteral("expression")}};
    const TargetOption fill{QStringLiteral("fill"),
                            {QStringLiteral("gradient"), QStringLiteral("threshold"), QStringLiteral("expression")}};
    if (graphicType == QLatin1String("tag-value") || graphicType == QLatin1String("tag-variable"))
        return {text, fill};
    if (graphicType == QLatin1String("tag-waterpolo"))
        return {fill, text};
    return defaultTargetOptions();
}

// A target that is missing, or listed with no types, gets the general list below. The result is
// therefore never empty, and withTarget relies on that when it calls first().
QStringList mappingTypesOf(const std::vector<TargetOption> &options, const QString &target)
{
    for (const TargetOption &o : options) {
        if (o.target == target && !o.mappingTypes.isEmpty())
            return o.mappingTypes;
    }
    return {QStringLiteral("linear"), QStringLiteral("gradient"), QStringLiteral("threshold"),
            QStringLiteral("expression")};
}

namespace entries {

QJsonObject make(const QString &tagId, const QString &target, const QString &type, double priority)
{
    QJsonObject e{{QStringLiteral("tagId"), tagId},
                  {QStringLiteral("target"), target},
                  {QStringLiteral("priority"), priority}};
    const QJsonValue bad = defaultBadValue(target);
    // This branch sets its own bad-quality value of 0 and returns, so the target's default in bad
    // does not reach a linear entry.
    if (type == QLatin1String("linear")) {
        e.insert(QStringLiteral("type"), type);
        e.insert(QStringLiteral("range"), QJsonObject{{QStringLiteral("rangeMode"), QStringLiteral("tag")}});
        e.insert(QStringLiteral("badQualityValue"), 0);
        return e;
    }
    if (type == QLatin1String("gradient")) {
        e.insert(QStringLiteral("type"), type);
        const QString from = isColorTarget(target) ? QStringLiteral("#3498DB") : QStringLiteral("#8c8c8c");
        e.insert(QStringLiteral("gradient"),
                 QJsonObject{
                     {QStringLiteral("colorStops"), QJsonArray{stop(0, from), stop(1, QStringLiteral("#ff4d4f"))}}});
    } else if (type == QLatin1String("threshold")) {
        e.insert(QStringLiteral("type"), type);
        // The two bands meet at 50, and the sentinels serve as the outer limits, so a new entry
        // has no gap between them.
        e.insert(QStringLiteral("thresholds"), QJsonArray{band(-THRESHOLD_SENTINEL, 50, QStringLiteral("#3498DB")),
                                                          band(50, THRESHOLD_SENTINEL, QStringLiteral("#ff4d4f"))});
    } else {
        // "value" and anything unknown are stored as expressions.
        e.insert(QStringLiteral("type"), QStringLiteral("expression"));
        e.insert(QStringLiteral("expression"), QString());
    }
    // An undefined default means the target has none, and the key is then left out.
    if (!bad.isUndefined())
        e.insert(QStringLiteral("badQualityValue"), bad);
    return e;
}

QJsonArray add(const QJsonArray &map, const QString &tagId, const std::vector<TargetOption> &options)
{
    // With an empty list the defaults step in, which keeps the front() below valid. The local copy
    // must live to the end of the method because chosen refers into it.
    const std::vector<TargetOption> offered = options.empty() ? defaultTargetOptions() : options;
    QStringList used;
    for (const QJsonValue &v : map)
        used << v.toObject().value(QLatin1String("target")).toString();
    // With the default options and one "fill" entry in the map, "height" is the first free target
    // and its first type is "linear". Once both are used, the choice falls back to "fill" and the
    // list holds two entries for it.
    auto free = std::find_if(offered.begin(), offered.end(),
                             [&](const TargetOption &o) { return !used.contains(o.target); });
    const TargetOption &chosen = free != offered.end() ? *free : offered.front();
    const QString type = chosen.mappingTypes.isEmpty() ? QStringLiteral("linear") : chosen.mappingTypes.first();
    QJsonArray out = map;
    out.append(make(tagId, chosen.target, type));
    // This also completes linear entries that were already in the map, not just the new one.
    return normalized(out);
}

// Gradient, thresholds, expression and range of the old entry are dropped, since make starts
// afresh. A priority that is missing or not a number becomes 10.
QJsonObject withTarget(const QJsonObject &entry, const QString &target, const std::vector<TargetOption> &options)
{
    return make(entry.value(QLatin1String("tagId")).toString(), target, mappingTypesOf(options, target).first(),
                entry.value(QLatin1String("priority")).toDouble(10));
}

// Rebuilds through make even when the type is unchanged, so the settings of the old type are lost
// here as well.
QJsonObject withType(const QJsonObject &entry, const QString &type)
{
    return make(entry.value(QLatin1String("tagId")).toString(), entry.value(QLatin1String("target")).toString(), type,
                entry.value(QLatin1String("priority")).toDouble(10));
}

QJsonObject addColorStop(const QJsonObject &entry)
{
    QJsonObject gradient = entry.value(QLatin1String("gradient")).toObject();
    QJsonArray stops = gradient.value(QLatin1String("colorStops")).toArray();
    // The new stop goes 0.25 past the last one in list order, capped at 1: after 0.5 comes 0.75,
    // after 0.9 comes 1. The first stop of an empty list sits at 0.
    const double offset = stops.isEmpty()
                              ? 0
                              : std::min(1.0, stops.last().toObject().value(QLatin1String("offset")).toDouble() + 0.25);
    stops.append(stop(offset, QStringLiteral("#8c8c8c")));
    // toObject and toArray give copies, so the stops must go back into the gradient and the
    // gradient into the entry, or the new stop would be lost.
    gradient.insert(QStringLiteral("colorStops"), stops);
    QJsonObject out = entry;
    out.insert(QStringLiteral("gradient"), gradient);
    return out;
}

QJsonObject addBand(const QJsonObject &entry)
{
    QJsonArray bands = entry.value(QLatin1String("thresholds")).toArray();
    bands.append(band(0, 100, QStringLiteral("#8c8c8c")));
    QJsonObject out = entry;
    out.insert(QStringLiteral("thresholds"), bands);
    return out;
}

QJsonObject setBandBlink(const QJsonObject &entry, int index, bool enabled)
{
    QJsonArray bands = entry.value(QLatin1String("thresholds")).toArray();
    // An index outside the list returns the entry unchanged, so a band that has just been removed
    // does no harm.
    if (index < 0 || index >= bands.size())
        return entry;
    QJsonObject b = bands.at(index).toObject();
    // Switching on writes default blink settings over whatever was there. Switching off removes
    // the key, so earlier settings do not come back later.
    if (enabled)
        b.insert(QStringLiteral("blink"), BlinkSetting().toJson());
    else
        b.remove(QStringLiteral("blink"));
    bands.replace(index, b);
    QJsonObject out = entry;
    out.insert(QStringLiteral("thresholds"), bands);
    return out;
}

int acceptedBlinkInterval(const QString &typed)
{
    bool ok = false;
    const double ms = typed.trimmed().toDouble(&ok);
    // Too fast to be safe to look at is a slip, not a wish for the fastest blink: the default stands.
    if (!ok || !std::isfinite(ms) || ms < MIN_BLINK_INTERVAL_MS)
        return DEFAULT_BLINK_INTERVAL_MS;
    // The cap is applied before the cast, so a huge number can't overflow int. Fractions are cut
    // off: "500.9" gives 500.
    return int(std::min(ms, double(MAX_BLINK_INTERVAL_MS)));
}

QJsonArray normalized(const QJsonArray &map)
{
    QJsonArray out;
    for (const QJsonValue &v : map) {
        // An element that is not an object becomes an empty object and is still appended, so
        // positions and length match the input.
        QJsonObject e = v.toObject();
        if (e.value(QLatin1String("type")).toString() == QLatin1String("linear")
            && !e.value(QLatin1String("range")).isObject())
            e.insert(QStringLiteral("range"), QJsonObject{{QStringLiteral("rangeMode"), QStringLiteral("tag")}});
        out.append(e);
    }
    return out;
}

QJsonArray inheritForWaterBall(const QString &tagId, const QJsonObject &customProps)
{
    // The band runs from the ball's lower limit, or 0 without a numeric one, up to the sentinel,
    // so values above that limit share one colour.
    const double min = customProps.value(QLatin1String("minValue")).toDouble(0);
    const QString color = customProps.value(QLatin1String("waterColor")).toString(QStringLiteral("#1890FFFF"));
    return {QJsonObject{{QStringLiteral("tagId"), tagId},
                        {QStringLiteral("target"), QStringLiteral("fill")},
                        {QStringLiteral("type"), QStringLiteral("threshold")},
                        {QStringLiteral("priority"), 10},
                        {QStringLiteral("thresholds"), QJsonArray{band(min, THRESHOLD_SENTINEL, color)}}}};
}

} // namespace entries
} // namespace velmora::value_map
