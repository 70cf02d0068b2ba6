#pragma once

#include "core/base/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// One page timer as the page record keeps it (an element of its `timers`).
struct TimerRecord
{
    static constexpr double DEFAULT_INTERVAL_MS = 1000;

    QString id;
    QString name;
    bool enabled = true;
    double interval = DEFAULT_INTERVAL_MS; // ms: the period, or the pause before each run of a time-out timer
    QString script;
    QString type = QStringLiteral("interval"); // or "timeout"
    std::optional<int> repeatCount;            // time-out timers; negative or absent: no limit
    std::optional<qint64> lastExecuteTime;
    int executeCount = 0;

    bool isTimeout() const { return type == QLatin1String("timeout"); }
    QJsonObject toJSON() const;
    // A stored record; missing or odd members get their defaults, an unknown
    // type becomes "interval". An absent id gets a new one.
    static TimerRecord fromJSON(const QJsonObject &record, Clock &clock);
    // Overlays the members present in `changes`.
    void merge(const QJsonObject &changes);
};

// One run of a timer, as its execution log keeps it.
struct TimerExecutionResult
{
    bool success = true;
    qint64 timestamp = 0; // start of the run
    QString output;
    QString error;
};

namespace timer_defaults {
inline constexpr char NEW_TIMER_NAME[] = "New Timer";
inline constexpr char NAME_PREFIX[] = "定时器";
QString defaultScript();
} // namespace timer_defaults

// "timer-" + milliseconds + "-" + nine random base-36 characters.
QString generateTimerId(Clock &clock);

} // namespace velmora
