/*
 * Runs delayed callbacks on real or simulated time. QtScheduler gives each callback its own
 * single-shot QTimer, while VirtualScheduler keeps due times and runs callbacks only inside
 * advance(). SingleTimer sits on top of a scheduler and holds at most one pending callback.
 */
#include "data/realtime/scheduler.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

namespace velmora::realtime {

QtScheduler::QtScheduler(QObject *parent) : QObject(parent) {}

QtScheduler::~QtScheduler()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

qint64 QtScheduler::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

Scheduler::TimerId QtScheduler::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // The entry goes before the callback runs, so the callback can schedule or cancel freely.
        // Deferred deletion keeps the timer, and this lambda with it, alive until the call
        // returns.
        it->second->deleteLater();
        m_timers.erase(it);
        callback();
    });
    m_timers.emplace(id, timer);
    timer->start(int(std::max<qint64>(0, delayMs)));
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->deleteLater();
    m_timers.erase(it);
}

double QtScheduler::random()
{
    return QRandomGenerator::global()->generateDouble();
}

Scheduler::TimerId VirtualScheduler::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    m_timers.emplace(id, Entry{m_now + std::max<qint64>(0, delayMs), std::move(callback)});
    return id;
}

void VirtualScheduler::cancel(TimerId id)
{
    m_timers.erase(id);
}

double VirtualScheduler::random()
{
    if (m_randoms.empty())
        return 0.5;
    // The given values repeat in a cycle: with two of them, the third call returns the first
    // again.
    const double value = m_randoms[m_randomIndex % m_randoms.size()];
    ++m_randomIndex;
    return value;
}

void VirtualScheduler::advance(qint64 ms)
{
    // Callbacks may schedule more work, which still runs here if due by the end. Advancing from 0
    // by 100, a callback at 30 that asks for 50 more runs again at 80, but its next one, due at
    // 130, stays pending.
    const qint64 end = m_now + ms;
    for (;;) {
        // Earliest due first; ties in scheduling order.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= end && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_timers.end())
            break;
        m_now = std::max(m_now, next->second.due);
        auto callback = std::move(next->second.callback);
        m_timers.erase(next);
        callback();
    }
    m_now = end;
}

void SingleTimer::start(qint64 delayMs, std::function<void()> callback)
{
    // Starting again replaces the pending callback, which then never runs.
    stop();
    m_id = m_scheduler.schedule(delayMs, [this, callback = std::move(callback)] {
        // Cleared first because the callback may call start() again, and its new id must not be
        // overwritten afterwards.
        m_id = 0;
        callback();
    });
}

void SingleTimer::stop()
{
    if (m_id != 0)
        m_scheduler.cancel(m_id);
    m_id = 0;
}

} // namespace velmora::realtime
