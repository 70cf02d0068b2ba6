/*
 * Provides the request helpers and the shared pending result that the client, the transport and
 * waiters pass around. A call settles once: settle() stores the outcome and runs the waiters, and
 * later then() calls get the stored outcome immediately. Cancelling first asks the worker through
 * the canceller, then settles the call itself if that did not.
 */
#include "api/net/api_call.h"

#include <QDebug>

#include <exception>

namespace velmora {

bool ApiRequest::isWrite() const
{
    const QString m = method.toUpper();
    return m == u"POST" || m == u"PUT" || m == u"PATCH" || m == u"DELETE";
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removes each spelling of the name first, so "authorization" and "Authorization" cannot both
    // be sent. A null value stops there and so deletes the header; an empty but non-null value is
    // stored.
    headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (!value.isNull())
        headers.append({name, value});
}

ApiError ApiError::client(const QString &code, const ApiRequest &request)
{
    ApiError e;
    e.code = code;
    e.message = code;
    e.request = request;
    return e;
}

ApiOutcome ApiOutcome::success(ApiResponse response)
{
    ApiOutcome o;
    o.ok = true;
    o.response = std::move(response);
    return o;
}

ApiOutcome ApiOutcome::failure(ApiError error)
{
    ApiOutcome o;
    o.error = std::move(error);
    return o;
}

ApiCallPtr ApiCall::create()
{
    return ApiCallPtr(new ApiCall);
}

ApiCallPtr ApiCall::settledWith(ApiOutcome outcome)
{
    auto call = create();
    call->settle(std::move(outcome));
    return call;
}

static void runGuarded(const ApiCall::Callback &callback, const ApiOutcome &outcome)
{
    // A throwing callback is logged here so that the remaining waiters still run.
    try {
        callback(outcome);
    } catch (const std::exception &e) {
        qWarning() << "[ApiClient] callback failed:" << e.what();
    } catch (...) {
        qWarning() << "[ApiClient] callback failed";
    }
}

void ApiCall::then(QObject *context, Callback callback)
{
    // The callback runs before then() returns in this case, so callers must have their own state
    // ready beforehand.
    if (m_settled) {
        runGuarded(callback, m_outcome);
        return;
    }
    m_waiters.push_back({QPointer<QObject>(context), context != nullptr, std::move(callback)});
}

void ApiCall::settle(ApiOutcome outcome)
{
    if (m_settled)
        return;
    // Set before any waiter runs: a callback that calls settle() or cancel() again is ignored, and
    // one that calls then() gets the outcome at once.
    m_settled = true;
    m_outcome = std::move(outcome);
    m_canceller = nullptr;
    // Keep ourselves alive while waiters run: one of them may drop the last owner.
    auto self = shared_from_this();
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (const auto &w : waiters) {
        if (w.hadContext && !w.context)
            continue;
        runGuarded(w.callback, m_outcome);
    }
}

void ApiCall::follow(const ApiCallPtr &other)
{
    // Both directions hold weak references, so two linked calls do not keep each other alive. The
    // caller must keep this call alive to receive the result.
    std::weak_ptr<ApiCall> weakSelf = shared_from_this();
    other->then(nullptr, [weakSelf](const ApiOutcome &o) {
        if (auto self = weakSelf.lock())
            self->settle(o);
    });
    std::weak_ptr<ApiCall> weakOther = other;
    setCanceller([weakOther] {
        if (auto o = weakOther.lock())
            o->cancel();
    });
}

void ApiCall::cancel()
{
    if (m_settled)
        return;
    // Moved out first, so a canceller that re-enters cancel() is not run twice.
    if (auto canceller = std::move(m_canceller)) {
        m_canceller = nullptr;
        canceller();
    }
    // The canceller may already have settled this call, for example through follow(); that outcome
    // is then kept.
    if (!m_settled) {
        ApiError e = ApiError::client(QStringLiteral("CANCELLED"));
        e.transport = TransportFailure::Cancelled;
        e.handled = true;
        settle(ApiOutcome::failure(e));
    }
}

} // namespace velmora
