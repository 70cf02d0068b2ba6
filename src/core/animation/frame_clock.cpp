/*
 * Batches frame requests onto one single-shot timer, which is armed only while callbacks wait.
 */
#include "core/animation/frame_clock.h"

#include <utility>

namespace velmora {

FrameClock::FrameClock(Clock &clock, qint64 intervalMs) : m_clock(clock), m_intervalMs(intervalMs), m_timer(clock) {}

int FrameClock::requestFrame(std::function<void(qint64 nowMs)> callback)
{
    const int handle = m_nextHandle++;
    m_waiting.emplace(handle, std::move(callback));
    // The timer already counts as inactive while it fires, so a request made inside a callback
    // arms the next frame here.
    if (!m_timer.active())
        m_timer.start(m_intervalMs, [this] { deliver(); });
    return handle;
}

void FrameClock::cancelFrame(int handle)
{
    m_waiting.erase(handle);
    if (m_waiting.empty())
        m_timer.stop();
}

void FrameClock::deliver()
{
    // Callbacks asking for the next frame land in a fresh list.
    auto due = std::exchange(m_waiting, {});
    ++m_frames;
    // Read once so that the callbacks of a batch share one time.
    const qint64 now = m_clock.monotonicMs();
    for (auto &[handle, callback] : due)
        callback(now);
}

} // namespace velmora
