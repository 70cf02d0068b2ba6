#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

namespace velmora {

// Time and timers. Everything that reads the time or waits (time-outs, back-off,
// heartbeats, auto-save, time stamps) goes through one injected Clock so that
// tests run it in virtual time.
class Clock
{
public:
    using TimerId = quint64; // never 0, so 0 can mean "no timer"

    virtual ~Clock() = default;

    // Wall-clock milliseconds since 1970: time stamps, file names, ids. May jump.
    virtual qint64 nowMs() const = 0;
    // Nanoseconds from an arbitrary origin that never goes back: durations.
    virtual qint64 monotonicNs() const = 0;
    qint64 monotonicMs() const { return monotonicNs() / 1'000'000; }

    // Runs `callback` once after `delayMs` (negative counts as 0).
    TimerId schedule(qint64 delayMs, std::function<void()> callback);
    // The same, skipped when `context` is destroyed before it is due.
    TimerId schedule(qint64 delayMs, const QObject *context, std::function<void()> callback);
    // Unknown, fired and cancelled ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // A fraction in [0, 1) to spread retries so that many clients don't wake in step.
    virtual double random() = 0;

protected:
    virtual TimerId scheduleAfter(qint64 delayMs, std::function<void()> callback) = 0;
};

// Cancels its timer when it goes away or is re-armed: single timers are
// restarted, never stacked.
class SingleTimer
{
public:
    explicit SingleTimer(Clock &clock) : m_clock(clock) {}
    ~SingleTimer() { stop(); }
    SingleTimer(const SingleTimer &) = delete;
    SingleTimer &operator=(const SingleTimer &) = delete;

    void start(qint64 delayMs, std::function<void()> callback);
    void stop();
    bool active() const { return m_id != 0; }

private:
    Clock &m_clock;
    Clock::TimerId m_id = 0;
};

} // namespace velmora
