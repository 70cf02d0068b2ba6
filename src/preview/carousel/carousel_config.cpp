/*
 * Turns the carousel settings into JSON and back, tolerating bad input. Reading goes through
 * merged(), which copies a configuration and lays the given members over it; fromJSON() is the
 * same merge on top of the defaults. The read helpers write to their target only after checking
 * the type, so a missing or wrongly typed member leaves the earlier value in place.
 */
#include "preview/carousel/carousel_config.h"

#include <QJsonArray>

#include <cmath>

namespace velmora {
namespace {

struct TransitionEntry
{
    CarouselTransition transition;
    QLatin1StringView name;
};

// The one table for both directions, so a name that is written out reads back as the same
// transition.
constexpr std::array<TransitionEntry, 4> TRANSITIONS{{
    {CarouselTransition::None, QLatin1StringView("none")},
    {CarouselTransition::Fade, QLatin1StringView("fade")},
    {CarouselTransition::SlideLeft, QLatin1StringView("slide-left")},
    {CarouselTransition::SlideRight, QLatin1StringView("slide-right")},
}};

void readBool(const QJsonObject &json, QLatin1StringView key, bool &target)
{
    const QJsonValue value = json.value(key);
    if (value.isBool())
        target = value.toBool();
}

void readInterval(const QJsonObject &json, qint64 &target)
{
    const QJsonValue value = json.value(QLatin1StringView("interval"));
    if (!value.isDouble())
        return;
    // Fractions are cut before the range check: 1000.9 becomes 1000 and is accepted, 999.9 becomes
    // 999 and is refused. A refused value keeps the target and is not moved to the nearest limit.
    const double ms = std::floor(value.toDouble());
    if (std::isfinite(ms) && ms >= MIN_CAROUSEL_INTERVAL_MS && ms <= MAX_CAROUSEL_INTERVAL_MS)
        target = qint64(ms);
}

// Only text ids, each once; other entries are dropped, a non-list keeps `target`.
void readPageIds(const QJsonObject &json, QStringList &target)
{
    const QJsonValue value = json.value(QLatin1StringView("pageIds"));
    if (!value.isArray())
        return;
    QStringList ids;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isString() && !entry.toString().isEmpty() && !ids.contains(entry.toString()))
            ids.append(entry.toString());
    }
    // A list without a usable entry still replaces the target with an empty list, which means all
    // pages. For example, ["a", "", 3, "a", "b"] gives a and b, in that order.
    target = ids;
}

} // namespace

QString transitionName(CarouselTransition transition)
{
    for (const TransitionEntry &entry : TRANSITIONS) {
        if (entry.transition == transition)
            return QString(entry.name);
    }
    return QStringLiteral("fade");
}

CarouselTransition transitionFromName(const QString &name)
{
    for (const TransitionEntry &entry : TRANSITIONS) {
        if (name == entry.name)
            return entry.transition;
    }
    return CarouselTransition::Fade;
}

CarouselConfig CarouselConfig::fromJSON(const QJsonValue &json)
{
    // toObject() gives an empty object for anything that is not one, so the defaults come back
    // unchanged.
    return DEFAULT_CAROUSEL_CONFIG.merged(json.toObject());
}

CarouselConfig CarouselConfig::merged(const QJsonObject &changes) const
{
    CarouselConfig result = *this;
    readBool(changes, QLatin1StringView("enabled"), result.enabled);
    readInterval(changes, result.interval);
    readPageIds(changes, result.pageIds);
    readBool(changes, QLatin1StringView("loop"), result.loop);
    // Only an absent key keeps the present transition. A value that is no string becomes an empty
    // name here, and like any unknown name it gives Fade.
    const QJsonValue transition = changes.value(QLatin1StringView("transition"));
    if (!transition.isUndefined())
        result.transition = transitionFromName(transition.toString());
    readBool(changes, QLatin1StringView("autoStart"), result.autoStart);
    readBool(changes, QLatin1StringView("showSinglePage"), result.showSinglePage);
    return result;
}

QJsonObject CarouselConfig::toJSON() const
{
    // The keys must match those read in merged(). The largest interval accepted there, 86400000,
    // fits a double exactly.
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("interval"), double(interval)},
        {QStringLiteral("pageIds"), QJsonArray::fromStringList(pageIds)},
        {QStringLiteral("loop"), loop},
        {QStringLiteral("transition"), transitionName(transition)},
        {QStringLiteral("autoStart"), autoStart},
        {QStringLiteral("showSinglePage"), showSinglePage},
    };
}

} // namespace velmora
