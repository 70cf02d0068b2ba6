/*
 * Takes two separate measurements, tick() in nanoseconds and checkElapsed() in milliseconds, which
 * share only the active flag. A stored -1 means that no earlier sample exists.
 */
#include "core/animation/animation_timer.h"

#include <utility>

namespace velmora {

void AnimationTimer::start()
{
    m_active = true;
    m_lastTickNs = -1;
    m_lastElapsedMs = -1;
}

double AnimationTimer::tick()
{
    if (!m_active)
        return 0;
    const qint64 now = m_clock.monotonicNs();
    const qint64 previous = std::exchange(m_lastTickNs, now);
    return previous < 0 ? 0 : double(now - previous) / 1e9;
}

bool AnimationTimer::checkElapsed(qint64 ms)
{
    if (!m_active)
        return false;
    const qint64 now = m_clock.monotonicMs();
    if (m_lastElapsedMs < 0) {
        m_lastElapsedMs = now;
        return false;
    }
    if (now - m_lastElapsedMs < ms)
        return false;
    // Counts on from now, not from the due time: with 100 ms and calls at 0, 130 and 220 the
    // results are false, true, false.
    m_lastElapsedMs = now;
    return true;
}

} // namespace velmora
