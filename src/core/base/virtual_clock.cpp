/*
 * Keeps time as two counters that move together in advance(), which jumps from one due timer to
 * the next. Timers are stored with an absolute monotonic deadline, so changing the wall time does
 * not shift them. Random numbers come from a list that is read in a circle.
 */
#include "core/base/virtual_clock.h"

#include <algorithm>

namespace velmora {

Clock::TimerId VirtualClock::scheduleAfter(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    m_timers.emplace(id, Timer{m_monotonicMs + delayMs, std::move(callback)});
    return id;
}

void VirtualClock::cancel(TimerId id)
{
    m_timers.erase(id);
}

double VirtualClock::random()
{
    if (m_randoms.empty())
        return 0.5;
    const double value = m_randoms[m_randomIndex % m_randoms.size()];
    ++m_randomIndex;
    return value;
}

void VirtualClock::setRandomValues(std::vector<double> values)
{
    m_randoms = std::move(values);
    m_randomIndex = 0;
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 end = m_monotonicMs + std::max<qint64>(0, ms);
    // The search starts over after each callback, since callbacks may add or cancel timers. With
    // timers due at 10 and 30, advance(20) from 0 runs the first at time 10 and stops at 20.
    for (;;) {
        // Ids grow with scheduling order, so the first minimum is the earliest scheduled.
        auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](const auto &a, const auto &b) { return a.second.dueMs < b.second.dueMs; });
        if (next == m_timers.end() || next->second.dueMs > end)
            break;
        // Adding the difference, not copying the deadline, keeps any offset between wall and
        // monotonic time.
        m_wallMs += next->second.dueMs - m_monotonicMs;
        m_monotonicMs = next->second.dueMs;
        // Taken out and erased before the call, so the callback can change the map without
        // touching its own entry.
        auto callback = std::move(next->second.callback);
        m_timers.erase(next);
        callback();
    }
    m_wallMs += end - m_monotonicMs;
    m_monotonicMs = end;
}

bool VirtualClock::hasTimerDueIn(qint64 ms) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [due = m_monotonicMs + ms](const auto &timer) { return timer.second.dueMs == due; });
}

} // namespace velmora
