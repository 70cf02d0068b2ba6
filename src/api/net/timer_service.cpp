/*
 * Runs each scheduled task on its own single-shot QTimer, held in one hash by id. Firing and
 * cancelling both take the id out of that hash, so cancelling a finished or unknown id does
 * nothing.
 */
#include "api/net/timer_service.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace velmora {

struct QtTimerService::Impl
{
    TimerId nextId = 1;
    QHash<TimerId, QPointer<QTimer>> timers;
};

QtTimerService::QtTimerService() : d(std::make_unique<Impl>()) {}

QtTimerService::~QtTimerService()
{
    for (const auto &t : std::as_const(d->timers))
        delete t.data();
}

qint64 QtTimerService::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

TimerService::TimerId QtTimerService::schedule(int delayMs, QObject *context, std::function<void()> task)
{
    const TimerId id = d->nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(context);
    // A null context means the task runs unconditionally. The guard alone could not tell that from
    // a context destroyed before the timeout.
    const bool hadContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, guard, hadContext, task = std::move(task)] {
        d->timers.remove(id);
        // The running lambda belongs to a connection of this timer, so an immediate delete would
        // destroy it mid-call.
        timer->deleteLater();
        if (!hadContext || guard)
            task();
    });
    d->timers.insert(id, timer);
    timer->start(std::max(0, delayMs));
    return id;
}

void QtTimerService::cancel(TimerId id)
{
    if (auto t = d->timers.take(id)) {
        t->stop();
        t->deleteLater();
    }
}

TimerService &QtTimerService::shared()
{
    static QtTimerService instance;
    return instance;
}

} // namespace velmora
