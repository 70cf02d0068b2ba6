#pragma once

#include "core/base/clock.h"

#include <map>
#include <vector>

namespace velmora {

// Manual time for tests: nothing moves until advance(), which fires the due
// callbacks in deadline order (equal deadlines in scheduling order).
class VirtualClock final : public Clock
{
public:
    static constexpr qint64 DEFAULT_START_MS = 1'700'000'000'000LL;

    explicit VirtualClock(qint64 wallMs = DEFAULT_START_MS) : m_wallMs(wallMs) {}

    qint64 nowMs() const override { return m_wallMs; }
    qint64 monotonicNs() const override { return m_monotonicMs * 1'000'000; }
    void cancel(TimerId id) override;
    // The given values in turn, 0.5 (no spread) when none were given.
    double random() override;

    // Moves both clocks on by `ms`, running every callback due on the way,
    // including ones those callbacks schedule.
    void advance(qint64 ms);
    // Jumps the wall clock alone, as a system clock change would; timers keep
    // to the monotonic clock.
    void setNowMs(qint64 wallMs) { m_wallMs = wallMs; }
    void setRandomValues(std::vector<double> values);

    std::size_t pendingCount() const { return m_timers.size(); }
    // Whether a timer is due exactly `ms` from now.
    bool hasTimerDueIn(qint64 ms) const;

protected:
    TimerId scheduleAfter(qint64 delayMs, std::function<void()> callback) override;

private:
    struct Timer
    {
        qint64 dueMs; // monotonic
        std::function<void()> callback;
    };
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
    qint64 m_wallMs;
    qint64 m_monotonicMs = 0;
    std::vector<double> m_randoms;
    std::size_t m_randomIndex = 0;
};

} // namespace velmora
