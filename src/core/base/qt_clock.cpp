/*
 * Runs callbacks from single-shot QTimers kept in a map by id. A timer leaves the map either when
 * it fires or when it is cancelled, so the map holds just the pending ones. The destructor deletes
 * what is left, and those callbacks do not run.
 */
#include "core/base/qt_clock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <limits>

namespace velmora {

QtClock::QtClock(QObject *parent) : QObject(parent) {}

QtClock::~QtClock()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

qint64 QtClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 QtClock::monotonicNs() const
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

Clock::TimerId QtClock::scheduleAfter(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // The running lambda belongs to this timer's connection, so deletion waits for the event
        // loop. Erasing before the call lets the callback cancel its own id harmlessly or schedule
        // anew.
        it->second->deleteLater();
        m_timers.erase(it);
        callback();
    });
    m_timers.emplace(id, timer);
    // QTimer takes int milliseconds here, so a delay above roughly 24.8 days is cut to that.
    timer->start(int(std::min<qint64>(delayMs, std::numeric_limits<int>::max())));
    return id;
}

void QtClock::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // Never the timer whose timeout is running: that one left the map first.
    delete it->second;
    m_timers.erase(it);
}

double QtClock::random()
{
    return QRandomGenerator::global()->generateDouble();
}

QtClock &QtClock::shared()
{
    static QtClock instance;
    return instance;
}

} // namespace velmora
