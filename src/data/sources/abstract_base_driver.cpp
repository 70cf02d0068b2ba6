/*
 * Keeps the state that concrete drivers share: subscribed tags, data callbacks, status, last good
 * values and the retry count. A driver passes fresh values to deliver and reports failures to
 * retryOrGiveUp, which schedules another try or re-sends the stale values through the same
 * deliver. The count grows with each failure until resetRetries, so a driver has to call that
 * after a success to get its full number of retries back.
 */
#include "data/sources/abstract_base_driver.h"

#include "core/graphics/guarded_call.h"

#include <algorithm>

namespace velmora::data {

AbstractBaseDriver::AbstractBaseDriver(Clock &clock, QString className) :
    m_clock(clock),
    m_className(std::move(className)),
    m_retryTimer(clock)
{
}

AbstractBaseDriver::~AbstractBaseDriver() = default;

void AbstractBaseDriver::subscribe(const QStringList &tagIds)
{
    for (const QString &id : tagIds) {
        // A tag is listed once however often it is subscribed, so a single unsubscribe removes it.
        if (!m_tags.contains(id))
            m_tags.append(id);
    }
}

void AbstractBaseDriver::unsubscribe(const QStringList &tagIds)
{
    for (const QString &id : tagIds)
        m_tags.removeAll(id);
}

IDataSourceDriver::CallbackId AbstractBaseDriver::onData(DataCallback callback)
{
    // Ids are not reused, so a late offData with an old id cannot detach somebody else's callback.
    const CallbackId id = m_nextCallbackId++;
    m_callbacks.emplace(id, std::move(callback));
    return id;
}

void AbstractBaseDriver::offData(CallbackId id)
{
    m_callbacks.erase(id);
}

void AbstractBaseDriver::write(const QString &, const QJsonValue &, Settled done)
{
    if (done)
        done(Status::failure(m_className + QStringLiteral(" does not support write operations")));
}

qint64 AbstractBaseDriver::backoffMs(int attempt)
{
    // Attempt 1 gives 1000 << 0 = 1000 ms, attempt 5 gives 16000, and attempt 6 would give 32000
    // and is cut to 30000. The clamp keeps the shift within 64 bits for large attempts and
    // non-negative for attempt 0.
    const int exponent = std::clamp(attempt - 1, 0, 30);
    return std::min<qint64>(1000LL << exponent, MAX_BACKOFF_MS);
}

void AbstractBaseDriver::deliver(const TagValues &values)
{
    // A callback may detach itself or others while the list is delivered.
    const auto callbacks = m_callbacks;
    for (const auto &[id, callback] : callbacks)
        callGuarded([&] { callback(values); }, QLatin1StringView("[DataSource]"), QStringLiteral("data callback"));
}

void AbstractBaseDriver::resendStale(const QString &quality)
{
    if (m_staleData.isEmpty())
        return;
    // Works on a copy, so the stored values keep their original quality and timestamp.
    TagValues copy = m_staleData;
    const qint64 now = m_clock.nowMs();
    for (TagValue &value : copy) {
        value.quality = quality;
        value.timestamp = now;
    }
    deliver(copy);
}

void AbstractBaseDriver::retryOrGiveUp(const QString &error, const QString &staleQuality, std::function<void()> again,
                                       std::function<void()> gaveUp)
{
    ++m_retryCount;
    m_status = driver_status::ERROR;
    m_lastError = error;
    // With the default maximum of 3, failures one to three wait 1, 2 and 4 s; the fourth gives up.
    if (m_retryCount <= m_maxRetries) {
        m_retryTimer.start(backoffMs(m_retryCount), std::move(again));
        return;
    }
    resendStale(staleQuality);
    if (gaveUp)
        gaveUp();
}

} // namespace velmora::data
