/*
 * Sends requests to the configured server and carries each one through to a settled call. send()
 * hands over to dispatch(), which adds credentials and passes the outcome on: success settles the
 * call, a 401 goes through one token refresh and resend, and other failures are classified, then
 * parked, shown or just settled. The monitor probes while the server is unreachable, and its
 * recovery replays the parked queue through send(). The caller's call object stays the same across
 * resends, so waiters never see the individual attempts.
 */
#include "api/net/api_client.h"

#include "core/base/ids.h"
#include "api/net/failure_classifier.h"
#include "api/net/http_transport.h"
#include "api/net/message_presenter.h"
#include "api/net/request_queue.h"
#include "core/base/qt_clock.h"
#include "api/net/token_holder.h"
#include "api/net/token_refresher.h"

#include <QDebug>

namespace velmora {

namespace {

QByteArray percentEncodedQuery(const QList<QPair<QString, QString>> &query)
{
    QByteArray out;
    for (const auto &item : query) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    return out;
}

// Matches the short and the full form of the path. A 401 from these addresses is an answer about
// the credentials themselves, so dispatch() does not try a refresh for it.
bool isAuthPath(const QString &path)
{
    return path.startsWith(u"/auth/") || path.startsWith(u"/api/v1/auth/");
}

} // namespace

ApiClient::ApiClient(Dependencies deps, QObject *parent) :
    QObject(parent),
    m_serverUrl(deps.serverUrl),
    m_clock(deps.clock ? deps.clock : &QtClock::shared()),
    m_tokens(deps.tokens),
    m_messages(deps.messages),
    m_resolve(deps.resolve ? deps.resolve : session_messages::defaultResolver()),
    m_requestId(deps.requestId ? deps.requestId : [] { return ids::uuidV4(); })
{
    Q_ASSERT(deps.network && deps.tokens);
    // The transport must exist before the refresher, which takes a reference to it, and before the
    // first probe, which sends through it.
    m_transport = new HttpTransport(deps.network, *m_clock, this);
    m_queue = new RequestQueue(*m_clock, this);
    m_monitor = new ConnectionMonitor(
        *m_clock,
        [this] {
            // The probe goes straight to the transport instead of through send(): it carries no
            // bearer token, and its failure is neither parked nor shown to the user.
            ApiRequest probe;
            probe.path = QStringLiteral("/api/v1/system/health");
            probe.timeoutMs = ConnectionMonitor::PROBE_TIMEOUT;
            probe.replyKind = ReplyKind::Binary;
            return m_transport->send(resolveUrl(probe), probe);
        },
        this);
    // Used only to work out the refresh address, once, at construction: "/auth/refresh" becomes
    // the server origin plus "/api/v1/auth/refresh".
    ApiRequest refresh;
    refresh.path = QStringLiteral("/auth/refresh");
    m_refresher = new TokenRefresher(*m_transport, *m_tokens, *m_clock, resolveUrl(refresh), this);
    // A new non-empty token starts a new session, so the next loss is reported again. The change
    // to an empty token during logout must not reset the flag.
    connect(m_tokens, &TokenHolder::tokenChanged, this, [this] {
        if (!m_tokens->getToken().isEmpty())
            m_lossReported = false;
    });
    connect(m_monitor, &ConnectionMonitor::recovered, this,
            [this] { m_queue->flush([this](const ApiRequest &r) { return send(r); }); });
}

ApiClient::~ApiClient()
{
    // Stops the timers and the outstanding probe while this object's members still exist; the
    // monitor itself is a child and is deleted later, by the QObject base.
    m_monitor->destroy();
}

QUrl ApiClient::resolveUrl(const ApiRequest &request) const
{
    const QString &path = request.path;
    QByteArray encoded;
    if (path.startsWith(u"http://") || path.startsWith(u"https://")) {
        encoded = path.toUtf8();
    } else {
        QByteArray origin = m_serverUrl.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        while (origin.endsWith('/'))
            origin.chop(1);
        const QString rel = path.startsWith(u'/') ? path : u'/' + path;
        encoded = origin + (rel.startsWith(u"/api/") ? rel : BASE_PATH + rel).toUtf8();
    }
    // A path may bring its own query: "/x?a=1" with the pair b=2 ends in "?a=1&b=2".
    if (!request.query.isEmpty())
        encoded += (encoded.contains('?') ? '&' : '?') + percentEncodedQuery(request.query);
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

bool ApiClient::isSameOrigin(const QUrl &url) const
{
    return url.scheme().compare(m_serverUrl.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(m_serverUrl.host(), Qt::CaseInsensitive) == 0
           && url.port(url.scheme() == u"https" ? 443 : 80)
                  == m_serverUrl.port(m_serverUrl.scheme() == u"https" ? 443 : 80);
}

ApiRequest ApiClient::prepare(const ApiRequest &request, const QUrl &url) const
{
    // Works on a copy and reads the token at send time, so a resend after a refresh picks up the
    // new token. The caller's request stays unchanged, which also means a resend gets a fresh
    // request id unless the caller set one.
    ApiRequest r = request;
    const QString token = m_tokens->getToken();
    // The bearer credential goes to our server only, never to an address found in data.
    if (!token.isEmpty() && token != TokenHolder::HTTP_ONLY && isSameOrigin(url))
        r.setHeader("Authorization", "Bearer " + token.toUtf8());
    else
        r.setHeader("Authorization", QByteArray());
    // An id supplied by the caller is kept.
    if (r.header("X-Request-Id").isEmpty())
        r.setHeader("X-Request-Id", m_requestId().toUtf8());
    // A multipart Content-Type has to name the boundary used in the encoded body, so a value
    // preset by the caller is dropped.
    if (r.bodyKind == BodyKind::Multipart)
        r.setHeader("Content-Type", QByteArray());
    return r;
}

ApiCallPtr ApiClient::send(const ApiRequest &request)
{
    auto call = ApiCall::create();
    // While offline, the request fails without touching the network, yet still goes through
    // onFailure() so that the usual classification decides whether it is parked. Replays and
    // noRetry requests are attempted regardless.
    if (m_monitor->isOffline() && !request.options.replaying && !request.options.noRetry) {
        ApiError e = ApiError::client(QStringLiteral("ERR_NETWORK"), request);
        e.transport = TransportFailure::NotReached;
        e.message = QStringLiteral("Network Error");
        onFailure(request, call, e);
        return call;
    }
    dispatch(request, call);
    return call;
}

void ApiClient::dispatch(const ApiRequest &request, const ApiCallPtr &call)
{
    const QUrl url = resolveUrl(request);
    ApiCallPtr attempt = m_transport->send(url, prepare(request, url));
    // The attempt's waiter holds the call strongly, so a strong reference back from the canceller
    // would form a cycle.
    std::weak_ptr<ApiCall> weakAttempt = attempt;
    call->setCanceller([weakAttempt] {
        if (auto a = weakAttempt.lock())
            a->cancel();
    });
    attempt->then(this, [this, request, call](const ApiOutcome &outcome) {
        // The call may have been cancelled while the attempt was out; its late result is ignored.
        if (call->isSettled())
            return;
        if (outcome.ok) {
            m_monitor->markOnline();
            call->settle(outcome);
        } else if (outcome.error.status == 401 && !isAuthPath(request.path)) {
            onUnauthorized(request, call, outcome.error);
        } else {
            onFailure(request, call, outcome.error);
        }
    });
}

void ApiClient::onUnauthorized(const ApiRequest &request, const ApiCallPtr &call, ApiError error)
{
    // A resent request that gets a 401 again ends the session. Without this check, a server that
    // keeps rejecting new tokens would cause an endless loop of refreshes.
    if (request.options.retried) {
        endSessionLocally();
        error.handled = true;
        call->settle(ApiOutcome::failure(error));
        return;
    }
    m_refresher->refreshAccessToken()->then(this, [this, request, call, error](const ApiOutcome &refreshed) mutable {
        // During the refresh the first attempt has already settled, so cancel() settles the call
        // directly; it must then not be sent again.
        if (call->isSettled())
            return;
        if (!refreshed.ok) {
            // Everyone waiting on this refresh is rejected; nobody is left hanging.
            endSessionLocally();
            error.handled = true;
            call->settle(ApiOutcome::failure(error));
            return;
        }
        // The flag goes on a copy, and the same call is reused so that its original waiters
        // receive the second result.
        ApiRequest again = request;
        again.options.retried = true;
        dispatch(again, call);
    });
}

void ApiClient::onFailure(const ApiRequest &request, const ApiCallPtr &call, ApiError error)
{
    // The transport's error is tied to the caller's request before classification, so the
    // classifier sees the options such as noRetry and controlWrite.
    error.request = request;
    const FailureDecision decision = classifyFailure(error, m_resolve);
    if (decision.markOffline)
        m_monitor->markOffline();
    // A parked call is left unsettled, and no message is shown: its waiters go on waiting while
    // the queue holds it.
    if (decision.action == FailureDecision::Action::Park) {
        // A replay goes back to the queue that owns it, never into a second slot.
        if (request.options.replaying)
            call->settle(ApiOutcome::failure(error));
        else
            park(request, call, error);
        return;
    }
    if (decision.shows())
        showFailure(error, decision.messageKey, decision.messageText);
    qWarning().noquote() << QStringLiteral("[ApiClient] %1 %2 failed: status %3 %4")
                                .arg(request.method, request.path)
                                .arg(error.status)
                                .arg(error.code);
    call->settle(ApiOutcome::failure(error));
}

void ApiClient::park(const ApiRequest &request, const ApiCallPtr &call, ApiError error)
{
    // A refused request fails with QUEUE_FULL instead of the original code, but keeps the
    // transport reason so callers can still tell why it was to be parked.
    if (m_queue->enqueue(request, call))
        return;
    ApiError full = ApiError::client(QStringLiteral("QUEUE_FULL"), request);
    full.transport = error.transport;
    showFailure(full, QStringLiteral("connection.queueFull"));
    call->settle(ApiOutcome::failure(full));
}

void ApiClient::showFailure(ApiError &error, const QString &key, const QString &text)
{
    if (error.handled)
        return;
    // Marked even when there is no presenter, so later handlers of this error do not show it
    // again. The error is taken by reference for that reason: the caller settles with the updated
    // copy.
    error.handled = true;
    // An explicit text wins; the key is resolved only when the text is empty.
    const QString message = text.isEmpty() ? m_resolve(key) : text;
    if (m_messages)
        m_messages->showError(message, m_resolve(QStringLiteral("system.messageBox.error")));
}

void ApiClient::endSessionLocally()
{
    // Tokens and parked requests are cleared on each call, even for a loss already reported. Only
    // the signal below is limited: if five requests fail together, authenticationLost() is emitted
    // once, after sessionCleared().
    m_tokens->clearTokens();
    m_tokens->persistRefreshToken(QString());
    clearSessionState();
    if (m_lossReported)
        return;
    m_lossReported = true;
    qWarning().noquote() << QStringLiteral("[Auth] 认证失效，跳转登录页");
    emit authenticationLost();
}

void ApiClient::clearSessionState()
{
    // The queue is emptied before the signal, so listeners find no parked requests from the old
    // session.
    m_queue->clear();
    emit sessionCleared();
}

static ApiRequest makeRequest(const QString &method, const QString &path, RequestOptions options)
{
    ApiRequest r;
    r.method = method;
    r.path = path;
    r.options = options;
    return r;
}

ApiCallPtr ApiClient::get(const QString &path, const QList<QPair<QString, QString>> &query, RequestOptions options)
{
    ApiRequest r = makeRequest(QStringLiteral("GET"), path, options);
    r.query = query;
    return send(r);
}

ApiCallPtr ApiClient::post(const QString &path, const QJsonValue &body, RequestOptions options)
{
    // The body is sent as JSON even when the caller gives none: the default argument is an empty
    // object, not an absent body.
    ApiRequest r = makeRequest(QStringLiteral("POST"), path, options);
    r.bodyKind = BodyKind::Json;
    r.json = body;
    return send(r);
}

ApiCallPtr ApiClient::put(const QString &path, const QJsonValue &body, RequestOptions options)
{
    ApiRequest r = makeRequest(QStringLiteral("PUT"), path, options);
    r.bodyKind = BodyKind::Json;
    r.json = body;
    return send(r);
}

ApiCallPtr ApiClient::patch(const QString &path, const QJsonValue &body, RequestOptions options)
{
    ApiRequest r = makeRequest(QStringLiteral("PATCH"), path, options);
    r.bodyKind = BodyKind::Json;
    r.json = body;
    return send(r);
}

ApiCallPtr ApiClient::del(const QString &path, RequestOptions options)
{
    // No body is set, so the request keeps BodyKind::None.
    return send(makeRequest(QStringLiteral("DELETE"), path, options));
}

} // namespace velmora
