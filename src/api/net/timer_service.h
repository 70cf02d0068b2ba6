#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

// Clock and single-shot timers behind one interface so that time-outs, probes
// and back-off run in virtual time under test.
class TimerService
{
public:
    using TimerId = quint64;
    virtual ~TimerService() = default;
    virtual qint64 nowMs() const = 0;
    // Runs `task` once after `delayMs` unless cancelled or `context` is gone.
    virtual TimerId schedule(int delayMs, QObject *context, std::function<void()> task) = 0;
    virtual void cancel(TimerId id) = 0;
};

// Wall clock and QTimer.
class QtTimerService final : public TimerService
{
public:
    QtTimerService();
    ~QtTimerService() override;
    qint64 nowMs() const override;
    TimerId schedule(int delayMs, QObject *context, std::function<void()> task) override;
    void cancel(TimerId id) override;

    static TimerService &shared();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velmora
