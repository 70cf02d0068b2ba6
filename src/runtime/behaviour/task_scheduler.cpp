/*
 * Keeps cron tasks and starts their scripts when due. Each task carries its next run time,
 * computed when it is scheduled, resumed or run; check() compares that time with the clock and
 * passes due script ids to the engine. Changes to the task set call updateCheck(), so the periodic
 * check is active only while some task is enabled.
 */
#include "runtime/behaviour/task_scheduler.h"

#include "runtime/behaviour/cron_parser.h"
#include "runtime/script/script_engine.h"

#include <QtDebug>

namespace velmora {

TaskScheduler::TaskScheduler(Clock &clock, ScriptEngine &engine, QTimeZone zone) :
    m_clock(clock),
    m_engine(engine),
    m_zone(std::move(zone)),
    m_check(clock)
{
}

TaskScheduler::~TaskScheduler() = default;

Result<ScheduledTask> TaskScheduler::schedule(const QString &scriptId, const QString &cron, const QVariantMap &params)
{
    const CronValidation validation = CronParser::validate(cron);
    if (!validation.valid)
        return Result<ScheduledTask>::failure(QStringLiteral("Invalid cron expression: ") + validation.error);
    const qint64 now = m_clock.nowMs();
    ScheduledTask task;
    task.taskId = QStringLiteral("task_%1_%2").arg(scriptId).arg(now);
    while (m_tasks.count(task.taskId))
        task.taskId += QLatin1Char('_'); // two tasks of one script in the same millisecond
    task.scriptId = scriptId;
    task.cron = cron;
    task.params = params;
    task.nextRunTime = CronParser::getNextRunTime(cron, now, m_zone).value_or(now);
    m_tasks[task.taskId] = task;
    m_order << task.taskId;
    updateCheck();
    return task;
}

bool TaskScheduler::cancel(const QString &taskId)
{
    if (!m_tasks.erase(taskId))
        return false;
    m_order.removeAll(taskId);
    updateCheck();
    return true;
}

bool TaskScheduler::pause(const QString &taskId)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return false;
    // The task and its old nextRunTime stay; check() skips it until resume().
    it->second.enabled = false;
    updateCheck();
    return true;
}

bool TaskScheduler::resume(const QString &taskId)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return false;
    it->second.enabled = true;
    const qint64 now = m_clock.nowMs();
    // Counted from now, so runs that fell due during the pause are not made up.
    it->second.nextRunTime = CronParser::getNextRunTime(it->second.cron, now, m_zone).value_or(now);
    updateCheck();
    return true;
}

QList<ScheduledTask> TaskScheduler::getAll() const
{
    QList<ScheduledTask> all;
    for (const QString &id : m_order)
        all << m_tasks.at(id);
    return all;
}

QList<ScheduledTask> TaskScheduler::getByScriptId(const QString &scriptId) const
{
    QList<ScheduledTask> found;
    for (const ScheduledTask &task : getAll())
        if (task.scriptId == scriptId)
            found << task;
    return found;
}

void TaskScheduler::destroy()
{
    m_tasks.clear();
    m_order.clear();
    m_check.stop();
}

// Leaves an active check alone instead of starting it again, so scheduling another task does not
// restart the interval.
void TaskScheduler::updateCheck()
{
    const bool any = std::any_of(m_tasks.cbegin(), m_tasks.cend(), [](const auto &t) { return t.second.enabled; });
    if (!any)
        m_check.stop();
    else if (!m_check.active())
        m_check.start(CHECK_INTERVAL_MS, [this] { check(); });
}

void TaskScheduler::check()
{
    const qint64 now = m_clock.nowMs();
    // Walks a copy and looks each id up again, so the loop holds if the task list changes while
    // scripts are being started.
    for (const QString &id : QStringList(m_order)) {
        const auto it = m_tasks.find(id);
        if (it == m_tasks.end() || !it->second.enabled || now < it->second.nextRunTime)
            continue;
        ScheduledTask &task = it->second;
        ++task.runCount;
        task.lastRunTime = now;
        // Set before the script starts and counted from now, not from the missed time: an
        // every-minute task found three minutes late runs once, not three times.
        task.nextRunTime = CronParser::getNextRunTime(task.cron, now, m_zone).value_or(now);
        // Copied for the callback, which may run after the task has been cancelled.
        const QString scriptId = task.scriptId;
        m_engine.executeAsync(scriptId, QStringLiteral("cron"), [scriptId](const ExecutionResult &result) {
            if (!result.success)
                qWarning().noquote() << "TaskScheduler: script" << scriptId << "execution failed:" << result.error;
        });
    }
    updateCheck();
}

} // namespace velmora
