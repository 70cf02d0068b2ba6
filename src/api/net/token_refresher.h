#pragma once

#include "api/net/api_call.h"

#include <QObject>
#include <QUrl>

namespace velmora {

class HttpTransport;
class Clock;
class TokenHolder;

// Renews the access token. Concurrent callers share the one running refresh;
// it bypasses the client pipeline so a failing refresh never triggers another.
class TokenRefresher : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_ATTEMPTS = 3;
    static constexpr int RETRY_DELAY_MS = 1000;

    TokenRefresher(HttpTransport &transport, TokenHolder &tokens, Clock &clock, QUrl refreshUrl,
                   QObject *parent = nullptr);

    // Settles ok when a token (or cookie session) was obtained.
    ApiCallPtr refreshAccessToken();
    bool isRefreshing() const { return m_pending != nullptr; }

private:
    void attempt(int number, const QString &bearerToken);
    void finish(bool ok, const ApiError &error = {});

    HttpTransport &m_transport;
    TokenHolder &m_tokens;
    Clock &m_clock;
    QUrl m_refreshUrl;
    ApiCallPtr m_pending;
};

} // namespace velmora
