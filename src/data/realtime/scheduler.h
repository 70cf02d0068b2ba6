#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

namespace velmora::realtime {

// Time and timers for the real-time layer. Everything that waits (back-off,
// heartbeats, watchdogs, frame publication) goes through one of these so
// tests can run it in virtual time.
class Scheduler
{
public:
    using TimerId = std::uint64_t;
    virtual ~Scheduler() = default;

    // Wall-clock milliseconds since 1970.
    virtual qint64 nowMs() const = 0;
    // Runs `callback` once after `delayMs`; returns an id for cancel().
    virtual TimerId schedule(qint64 delayMs, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;
    // Random number in [0, 1) for jitter.
    virtual double random() = 0;
};

// Real time on the Qt event loop.
class QtScheduler final : public QObject, public Scheduler
{
public:
    explicit QtScheduler(QObject *parent = nullptr);
    ~QtScheduler() override;

    qint64 nowMs() const override;
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    double random() override;

private:
    std::map<TimerId, QObject *> m_timers;
    TimerId m_nextId = 1;
};

// Manual time: advance() fires due callbacks in time order.
class VirtualScheduler final : public Scheduler
{
public:
    explicit VirtualScheduler(qint64 startMs = 1'700'000'000'000LL) : m_now(startMs) {}

    qint64 nowMs() const override { return m_now; }
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    double random() override;

    void advance(qint64 ms);
    void setRandomValues(std::vector<double> values)
    {
        m_randoms = std::move(values);
        m_randomIndex = 0;
    }
    std::size_t pendingCount() const { return m_timers.size(); }

private:
    struct Entry
    {
        qint64 due;
        std::function<void()> callback;
    };
    std::map<TimerId, Entry> m_timers;
    TimerId m_nextId = 1;
    qint64 m_now;
    std::vector<double> m_randoms;
    std::size_t m_randomIndex = 0;
};

// Cancels its timer when it goes away or is re-armed: single timers are
// restarted, never stacked.
class SingleTimer
{
public:
    explicit SingleTimer(Scheduler &scheduler) : m_scheduler(scheduler) {}
    ~SingleTimer() { stop(); }
    SingleTimer(const SingleTimer &) = delete;
    SingleTimer &operator=(const SingleTimer &) = delete;

    void start(qint64 delayMs, std::function<void()> callback);
    void stop();
    bool active() const { return m_id != 0; }

private:
    Scheduler &m_scheduler;
    Scheduler::TimerId m_id = 0;
};

} // namespace velmora::realtime
