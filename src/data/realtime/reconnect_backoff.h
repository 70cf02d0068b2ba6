#pragma once

#include "core/base/clock.h"

namespace velmora::realtime {

// Growing delay between connection attempts: 1000 ms doubling up to 10000 ms,
// each spread by up to +/- half so that many windows don't reconnect in step.
class ReconnectBackoff
{
public:
    static constexpr qint64 RECONNECT_DELAY_MS = 1000;
    static constexpr qint64 RECONNECT_DELAY_MAX_MS = 10000;
    static constexpr double RANDOMIZATION_FACTOR = 0.5;

    explicit ReconnectBackoff(Clock &clock) : m_clock(clock) {}

    qint64 nextDelay();
    void reset() { m_attempts = 0; }
    int attempts() const { return m_attempts; }

private:
    Clock &m_clock;
    int m_attempts = 0;
};

} // namespace velmora::realtime
