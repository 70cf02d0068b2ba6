/*
 * Schedules repeated measurements with growing attempt counts until MAX_RETRIES is reached, by a
 * supplied scheduler or single-shot timers bound to the context object.
 */
#include "preview/zero_size_retry.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace velmora::preview {

ZeroSizeRetry::ZeroSizeRetry(QObject *context, Schedule schedule) : m_schedule(std::move(schedule))
{
    if (!m_schedule) {
        m_schedule = [guard = QPointer<QObject>(context)](int delayMs, std::function<void()> run) {
            if (guard)
                QTimer::singleShot(delayMs, guard.data(), std::move(run));
        };
    }
}

bool ZeroSizeRetry::retry(std::function<void()> measure)
{
    if (m_attempts >= MAX_RETRIES) {
        qWarning().noquote() << "[PreviewCanvas] 容器尺寸持续为 0，已放弃适配重试";
        return false;
    }
    const int delay = RETRY_DELAYS_MS[size_t(m_attempts) % RETRY_DELAYS_MS.size()];
    ++m_attempts;
    const int generation = *m_generation;
    // A pending run measures only if its generation is still current; the weak pointer lets it
    // outlive this object harmlessly.
    m_schedule(delay, [weak = std::weak_ptr<int>(m_generation), generation, measure = std::move(measure)] {
        const auto alive = weak.lock();
        if (alive && *alive == generation)
            measure();
    });
    return true;
}

void ZeroSizeRetry::reset()
{
    m_attempts = 0;
    cancel();
}

void ZeroSizeRetry::cancel()
{
    // Outdates every run already scheduled but keeps the attempt count, which only reset() clears.
    ++*m_generation;
}

} // namespace velmora::preview
