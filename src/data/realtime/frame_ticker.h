#pragma once

#include "core/base/clock.h"

namespace velmora::realtime {

// The next display frame. The window's frame clock implements it in the
// client; the default runs on a clock at ~60 Hz; tests tick by hand.
class FrameTicker
{
public:
    virtual ~FrameTicker() = default;
    virtual Clock::TimerId requestFrame(std::function<void()> callback) = 0;
    virtual void cancelFrame(Clock::TimerId id) = 0;
};

class ClockFrameTicker final : public FrameTicker
{
public:
    static constexpr qint64 FRAME_INTERVAL_MS = 16;
    explicit ClockFrameTicker(Clock &clock) : m_clock(clock) {}
    Clock::TimerId requestFrame(std::function<void()> callback) override
    {
        return m_clock.schedule(FRAME_INTERVAL_MS, std::move(callback));
    }
    void cancelFrame(Clock::TimerId id) override { m_clock.cancel(id); }

private:
    Clock &m_clock;
};

} // namespace velmora::realtime
