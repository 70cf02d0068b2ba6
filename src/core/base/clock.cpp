/*
 * Puts delay clamping and context guards in front of scheduleAfter, and builds a restartable
 * single timer on top.
 */
#include "core/base/clock.h"

#include <QObject>
#include <QPointer>

#include <algorithm>

namespace velmora {

Clock::TimerId Clock::schedule(qint64 delayMs, std::function<void()> callback)
{
    return scheduleAfter(std::max<qint64>(0, delayMs), std::move(callback));
}

Clock::TimerId Clock::schedule(qint64 delayMs, const QObject *context, std::function<void()> callback)
{
    // Without this branch a null context would look like a destroyed one, and the callback would
    // be skipped.
    if (!context)
        return schedule(delayMs, std::move(callback));
    return schedule(delayMs, [guard = QPointer<const QObject>(context), callback = std::move(callback)] {
        if (guard)
            callback();
    });
}

void SingleTimer::start(qint64 delayMs, std::function<void()> callback)
{
    stop();
    m_id = m_clock.schedule(delayMs, [this, callback = std::move(callback)] {
        // Cleared before the callback so that the callback can re-arm this timer without losing
        // the new id.
        m_id = 0;
        callback();
    });
}

void SingleTimer::stop()
{
    if (m_id != 0)
        m_clock.cancel(m_id);
    m_id = 0;
}

} // namespace velmora
