#pragma once

#include <QtGlobal>

#include <functional>

namespace velmora {

// Display-frame callbacks: the window's frame clock in the application, a
// hand-driven one in tests.
class FrameScheduler
{
public:
    virtual ~FrameScheduler() = default;
    // Calls `callback` with the frame time (milliseconds, monotonic) at the
    // next frame; answers a handle for cancelFrame.
    virtual int requestFrame(std::function<void(qint64 nowMs)> callback) = 0;
    virtual void cancelFrame(int handle) = 0;
};

} // namespace velmora
