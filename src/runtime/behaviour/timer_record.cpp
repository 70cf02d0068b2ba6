/*
 * Converts a timer record to and from JSON and makes ids and defaults for new ones. Both loading
 * and editing go through merge, which replaces odd values with defaults, so a stored record and a
 * user's edit obey the same rules.
 */
#include "runtime/behaviour/timer_record.h"

#include <cmath>

namespace velmora {

namespace {

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kEnabled = QStringLiteral("enabled");
const QString kInterval = QStringLiteral("interval");
const QString kScript = QStringLiteral("script");
const QString kType = QStringLiteral("type");
const QString kRepeatCount = QStringLiteral("repeatCount");
const QString kLastExecuteTime = QStringLiteral("lastExecuteTime");
const QString kExecuteCount = QStringLiteral("executeCount");

// Cuts the fraction off, so 2.9 gives 2. Anything that is not a finite number gives no value.
std::optional<int> optionalInt(const QJsonValue &v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return int(v.toDouble());
}

} // namespace

QString timer_defaults::defaultScript()
{
    return QStringLiteral("// 在这里写你的脚本\n// const graphic = page.getGraphicById('graphic-id');\n");
}

QString generateTimerId(Clock &clock)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    // A random value of 0.5 gives index 18, the letter i. The remainder keeps the index inside the
    // table even for a value of exactly 1.
    for (int i = 0; i < 9; ++i)
        suffix += QLatin1Char(digits[int(clock.random() * 36) % 36]);
    return QStringLiteral("timer-%1-%2").arg(clock.nowMs()).arg(suffix);
}

QJsonObject TimerRecord::toJSON() const
{
    QJsonObject record{{kId, id},         {kName, name}, {kEnabled, enabled},          {kInterval, interval},
                       {kScript, script}, {kType, type}, {kExecuteCount, executeCount}};
    // Written only when set, so a reloaded record still tells "no limit" and "never run" from a
    // number.
    if (repeatCount)
        record.insert(kRepeatCount, *repeatCount);
    if (lastExecuteTime)
        record.insert(kLastExecuteTime, double(*lastExecuteTime));
    return record;
}

// An absent member leaves the field as it is, while a present one of the wrong kind resets it: a
// null repeatCount removes the limit. The id is not merged, so an edit cannot change it.
void TimerRecord::merge(const QJsonObject &changes)
{
    if (changes.contains(kName))
        name = changes.value(kName).toString();
    if (changes.contains(kEnabled))
        enabled = changes.value(kEnabled).toBool();
    if (changes.contains(kInterval)) {
        // A value that is not a number becomes -1 and, like any negative one, ends as the default
        // of 1000 ms; 0 is kept.
        const double v = changes.value(kInterval).toDouble(-1);
        interval = std::isfinite(v) && v >= 0 ? v : DEFAULT_INTERVAL_MS;
    }
    if (changes.contains(kScript))
        script = changes.value(kScript).toString();
    if (changes.contains(kType))
        type = changes.value(kType).toString() == QLatin1String("timeout") ? QStringLiteral("timeout")
                                                                           : QStringLiteral("interval");
    if (changes.contains(kRepeatCount))
        repeatCount = optionalInt(changes.value(kRepeatCount));
    if (changes.contains(kLastExecuteTime)) {
        const auto v = changes.value(kLastExecuteTime);
        lastExecuteTime = v.isDouble() ? std::optional<qint64>(qint64(v.toDouble())) : std::nullopt;
    }
    // Negative or unreadable counts become 0.
    if (changes.contains(kExecuteCount))
        executeCount = std::max(0, optionalInt(changes.value(kExecuteCount)).value_or(0));
}

TimerRecord TimerRecord::fromJSON(const QJsonObject &record, Clock &clock)
{
    TimerRecord timer;
    timer.name = QLatin1String(timer_defaults::NEW_TIMER_NAME);
    timer.script.clear();
    timer.merge(record);
    // Taken from the JSON separately, because merge leaves the id out.
    timer.id = record.value(kId).toString();
    if (timer.id.isEmpty())
        timer.id = generateTimerId(clock);
    if (!record.contains(kName))
        timer.name = QLatin1String(timer_defaults::NEW_TIMER_NAME);
    return timer;
}

} // namespace velmora
