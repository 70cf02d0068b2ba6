#pragma once

#include "data/realtime/scheduler.h"

namespace velmora::realtime {

// The next display frame. The window's frame clock implements it in the
// client; the default runs on a scheduler at ~60 Hz; tests tick by hand.
class FrameTicker
{
public:
    virtual ~FrameTicker() = default;
    virtual Scheduler::TimerId requestFrame(std::function<void()> callback) = 0;
    virtual void cancelFrame(Scheduler::TimerId id) = 0;
};

class SchedulerFrameTicker final : public FrameTicker
{
public:
    static constexpr qint64 FRAME_INTERVAL_MS = 16;
    explicit SchedulerFrameTicker(Scheduler &scheduler) : m_scheduler(scheduler) {}
    Scheduler::TimerId requestFrame(std::function<void()> callback) override
    {
        return m_scheduler.schedule(FRAME_INTERVAL_MS, std::move(callback));
    }
    void cancelFrame(Scheduler::TimerId id) override { m_scheduler.cancel(id); }

private:
    Scheduler &m_scheduler;
};

} // namespace velmora::realtime
