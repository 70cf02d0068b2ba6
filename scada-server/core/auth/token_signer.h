#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora::server {

using Clock = std::function<qint64()>; // milliseconds since the epoch

struct AccessClaims
{
    qint64 userId = 0;
    QString username;
    qint64 issuedAtMs = 0;
    qint64 expiresAtMs = 0;
    QString session; // the refresh-token family the token was issued for
};

// Short-lived access tokens in the JWT compact form, HS256-signed with the
// installation's secret.
class TokenSigner
{
public:
    static constexpr qint64 DEFAULT_TTL_MS = 15 * 60 * 1000;
    TokenSigner(QByteArray secret, Clock clock, qint64 ttlMs = DEFAULT_TTL_MS);

    QString issue(qint64 userId, const QString &username, const QString &session) const;
    // Fails with "Access token expired" or "Invalid access token".
    Result<AccessClaims> verify(const QString &token) const;

    // Reads the secret file, or creates it (32 random bytes, mode 0600).
    static Result<QByteArray> loadOrCreateSecret(const QString &path);

private:
    QByteArray m_secret;
    Clock m_clock;
    qint64 m_ttlMs;
};

} // namespace velmora::server
