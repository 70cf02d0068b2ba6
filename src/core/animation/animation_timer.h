#pragma once

#include "core/base/clock.h"

namespace velmora {

// A small timing aid for plug-ins that animate their own drawing.
class AnimationTimer
{
public:
    explicit AnimationTimer(const Clock &clock) : m_clock(clock) {}

    void start();
    void stop() { m_active = false; }
    bool active() const { return m_active; }
    // Seconds since the previous tick; 0 on the first tick after start() and while stopped.
    double tick();
    // True once at least `ms` have passed since the last true; false on the
    // first call after start() and while stopped.
    bool checkElapsed(qint64 ms);

private:
    const Clock &m_clock;
    bool m_active = false;
    qint64 m_lastTickNs = -1;
    qint64 m_lastElapsedMs = -1;
};

} // namespace velmora
