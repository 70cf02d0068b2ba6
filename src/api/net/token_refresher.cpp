/*
 * Obtains a new access token by posting to the refresh address, with up to MAX_ATTEMPTS tries.
 * refreshAccessToken() picks the token to present, attempt() sends it and schedules its own repeat
 * on failure, and finish() settles the call. m_pending holds that call for the whole run, retries
 * and waits included, and doubles as the flag that a refresh is running.
 */
#include "api/net/token_refresher.h"

#include "api/net/failure_classifier.h"
#include "api/net/http_transport.h"
#include "core/base/clock.h"
#include "api/net/token_holder.h"

#include <QDebug>
#include <QJsonObject>

namespace velmora {

TokenRefresher::TokenRefresher(HttpTransport &transport, TokenHolder &tokens, Clock &clock, QUrl refreshUrl,
                               QObject *parent) :
    QObject(parent),
    m_transport(transport),
    m_tokens(tokens),
    m_clock(clock),
    m_refreshUrl(std::move(refreshUrl))
{
}

ApiCallPtr TokenRefresher::refreshAccessToken()
{
    if (m_pending)
        return m_pending;
    m_pending = ApiCall::create();
    // This copy keeps the caller's call alive even if finish() has already emptied m_pending by
    // the time of the return.
    ApiCallPtr result = m_pending;
    if (m_tokens.hasBearerRefreshToken()) {
        // Takes the newest token of the chain, since another window may already have used the one
        // held here.
        attempt(1, m_tokens.currentRefreshToken());
    } else {
        m_tokens.loadPersistedRefreshToken(this, [this](std::optional<QString> stored) {
            // With nothing stored the token is empty, which makes attempt() refresh in cookie
            // mode.
            attempt(1, stored.value_or(QString()));
        });
    }
    return result;
}

void TokenRefresher::attempt(int number, const QString &bearerToken)
{
    // An empty token and the cookie marker both mean cookie mode: the body is then an empty JSON
    // object, so the marker is not sent as if it were a token.
    const bool bearer = !bearerToken.isEmpty() && bearerToken != TokenHolder::HTTP_ONLY;
    qInfo().noquote() << QStringLiteral("[Auth] refresh attempt %1/%2 (%3)")
                             .arg(number)
                             .arg(MAX_ATTEMPTS)
                             .arg(bearer ? u"bearer" : u"cookie");
    ApiRequest request;
    request.method = QStringLiteral("POST");
    request.bodyKind = BodyKind::Json;
    QJsonObject body;
    if (bearer)
        body.insert(QStringLiteral("refreshToken"), bearerToken);
    request.json = body;
    request.setHeader("X-Request-Id", "refresh");
    m_transport.send(m_refreshUrl, request)->then(this, [this, number, bearerToken](const ApiOutcome &outcome) {
        if (outcome.ok) {
            const QJsonObject data = envelopeData(outcome.response.body).toObject();
            const QString access = data.value(u"accessToken").toString();
            if (!access.isEmpty()) {
                m_tokens.setToken(access);
                const QString refresh = data.value(u"refreshToken").toString();
                if (!refresh.isEmpty()) {
                    m_tokens.recordRotation(bearerToken, refresh);
                    m_tokens.setRefreshToken(refresh);
                    m_tokens.persistRefreshToken(refresh);
                }
            }
            // An ok reply without an accessToken, as a cookie session may give, still counts as
            // success and leaves the held tokens unchanged.
            finish(true);
            return;
        }
        qWarning().noquote() << QStringLiteral("[Auth] refresh attempt %1/%2 failed: status %3, %4")
                                    .arg(number)
                                    .arg(MAX_ATTEMPTS)
                                    .arg(outcome.error.status)
                                    .arg(outcome.error.message);
        if (number >= MAX_ATTEMPTS) {
            finish(false, outcome.error);
            return;
        }
        // The wait grows with the attempt number: 1000 ms after the first failure, 2000 ms after
        // the second. The third failure settles the call with its error.
        m_clock.schedule(RETRY_DELAY_MS * number, this,
                         [this, number, bearerToken] { attempt(number + 1, bearerToken); });
    });
}

void TokenRefresher::finish(bool ok, const ApiError &error)
{
    // The member is emptied before settling, so a callback that asks for another refresh starts a
    // new one instead of receiving this finished call.
    ApiCallPtr pending = std::move(m_pending);
    m_pending.reset();
    if (ok)
        pending->settle(ApiOutcome::success({}));
    else
        pending->settle(ApiOutcome::failure(error));
}

} // namespace velmora
