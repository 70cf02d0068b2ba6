#pragma once

#include "core/base/clock.h"

#include <QObject>

#include <map>

class QTimer;

namespace velmora {

// Real time on the Qt event loop of the thread that owns it.
class QtClock final : public QObject, public Clock
{
public:
    explicit QtClock(QObject *parent = nullptr);
    ~QtClock() override;

    qint64 nowMs() const override;
    qint64 monotonicNs() const override;
    void cancel(TimerId id) override;
    double random() override;

    std::size_t pendingCount() const { return m_timers.size(); }

    // The process's clock, for owners that were handed none.
    static QtClock &shared();

protected:
    TimerId scheduleAfter(qint64 delayMs, std::function<void()> callback) override;

private:
    std::map<TimerId, QTimer *> m_timers;
    TimerId m_nextId = 1;
};

} // namespace velmora
