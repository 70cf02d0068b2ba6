/*
 * Declares the cron tasks and the scheduler that owns them. Callers receive copies of the records,
 * so changing a returned task has no effect on the schedule; changes go through the task id.
 */
#pragma once

#include "core/base/clock.h"
#include "core/base/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <map>

namespace velmora {

class ScriptEngine;

struct ScheduledTask
{
    QString taskId; // "task_<scriptId>_<milliseconds>"
    QString scriptId;
    QString cron;
    QVariantMap params;
    bool enabled = true;
    qint64 nextRunTime = 0;
    // Counts starts, so a run whose script then fails is included.
    int runCount = 0;
    std::optional<qint64> lastRunTime;
};

// Runs registered scripts on cron schedules. One check a second while any
// task is enabled, none while all are paused or cancelled.
class TaskScheduler
{
public:
    static constexpr qint64 CHECK_INTERVAL_MS = 1000;

    TaskScheduler(Clock &clock, ScriptEngine &engine, QTimeZone zone = QTimeZone::systemTimeZone());
    ~TaskScheduler();

    Result<ScheduledTask> schedule(const QString &scriptId, const QString &cron, const QVariantMap &params = {});
    bool cancel(const QString &taskId);
    bool pause(const QString &taskId);
    bool resume(const QString &taskId);
    QList<ScheduledTask> getAll() const;
    QList<ScheduledTask> getByScriptId(const QString &scriptId) const;
    void destroy();
    bool checking() const { return m_check.active(); }

private:
    void updateCheck();
    void check();

    // Clock and engine are held by reference and must outlive the scheduler.
    Clock &m_clock;
    ScriptEngine &m_engine;
    QTimeZone m_zone;
    std::map<QString, ScheduledTask> m_tasks;
    // Task ids in the order they were scheduled, which the map, sorted by id, does not keep. It
    // must hold exactly the map's keys: getAll() looks each one up with at().
    QStringList m_order;
    SingleTimer m_check;
};

} // namespace velmora
