#pragma once

#include "core/base/clock.h"
#include "core/draw/frame_scheduler.h"

#include <map>

namespace velmora {

// The display-frame clock of one window: frames come every `intervalMs` while
// someone asked for one, and none at all while nobody did, so an idle page
// costs no wake-ups.
class FrameClock final : public FrameScheduler
{
public:
    static constexpr qint64 DEFAULT_INTERVAL_MS = 16;

    explicit FrameClock(Clock &clock, qint64 intervalMs = DEFAULT_INTERVAL_MS);

    int requestFrame(std::function<void(qint64 nowMs)> callback) override;
    void cancelFrame(int handle) override;

    bool framePending() const { return m_timer.active(); }
    quint64 framesDelivered() const { return m_frames; }

private:
    void deliver();

    Clock &m_clock;
    qint64 m_intervalMs;
    SingleTimer m_timer;
    std::map<int, std::function<void(qint64)>> m_waiting;
    int m_nextHandle = 1;
    quint64 m_frames = 0;
};

} // namespace velmora
