#pragma once

#include "api/net/timer_service.h"

#include <QPointer>

#include <map>

namespace velmora::testing {

// Virtual time: tasks run only when the test advances the clock.
class FakeTimerService final : public TimerService
{
public:
    qint64 nowMs() const override { return m_now; }

    TimerId schedule(int delayMs, QObject *context, std::function<void()> task) override
    {
        const TimerId id = m_next++;
        m_tasks.emplace(id, Task{m_now + std::max(0, delayMs), QPointer<QObject>(context), context != nullptr,
                                 std::move(task)});
        return id;
    }

    void cancel(TimerId id) override { m_tasks.erase(id); }

    // Runs every task due up to now + ms, in due order, moving the clock along.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            auto due = m_tasks.end();
            for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
                if (it->second.at <= target && (due == m_tasks.end() || it->second.at < due->second.at))
                    due = it;
            if (due == m_tasks.end())
                break;
            Task task = std::move(due->second);
            m_tasks.erase(due);
            m_now = std::max(m_now, task.at);
            if (!task.hadContext || task.context)
                task.run();
        }
        m_now = target;
    }

    int pendingCount() const { return int(m_tasks.size()); }

    // Whether a task is due exactly `ms` from now (a back-off wait, not a request time-out).
    bool hasTaskDueIn(qint64 ms) const
    {
        for (const auto &t : m_tasks)
            if (t.second.at == m_now + ms)
                return true;
        return false;
    }

private:
    struct Task
    {
        qint64 at;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> run;
    };
    qint64 m_now = 1'700'000'000'000;
    TimerId m_next = 1;
    std::map<TimerId, Task> m_tasks;
};

} // namespace velmora::testing
