#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/core/auth/login_throttle.h"
#include "scada-server/core/auth/password_hasher.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/user_directory.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

namespace velmora::server {

// Log-in, registration, token refresh with rotation, log-out, and access-token
// verification for every other component.
class SessionService : public AccessVerifier
{
public:
    static constexpr qint64 REFRESH_TTL_MS = 7LL * 24 * 3600 * 1000;
    // A used refresh token still works this long, and only while no later token of
    // its family was used: two requests of one client that refreshed at once.
    static constexpr qint64 REFRESH_GRACE_MS = 10 * 1000;

    // `context` is the thread the answers come back on; its destruction cancels them.
    SessionService(Database &db, UserDirectory &users, const PasswordHasher &hasher, const TokenSigner &signer,
                   Clock clock, QObject *context, LoginLimits limits = {});

    using LoginDone = std::function<void(Outcome<QJsonObject>)>;
    // Answers {accessToken, refreshToken, user}. The slow password check runs on a
    // worker thread so that other requests are not held up. `source` is the
    // client's address, for throttling guesses.
    void login(const QString &username, const QString &password, const QString &source, LoginDone done);
    Outcome<QJsonObject> registerUser(const QJsonObject &body, const QString &roleCode);
    // A fresh pair in the same family; the token presented is used up. Presenting a
    // used token again (outside the grace above) means it was copied: the whole
    // family is revoked, access tokens included.
    Outcome<QJsonObject> refresh(const QString &refreshToken);
    // Ends the token's family: its refresh tokens and the access tokens issued with them.
    // `accessToken`, when given and genuine, names the session too.
    void logout(const QString &refreshToken, const QString &accessToken = {});
    // Revokes every refresh token of a user (password change, disabling).
    void revokeAllFor(qint64 userId);
    // A pair for a user who proved identity another way (QR confirmation).
    Outcome<QJsonObject> issueSession(qint64 userId);

    Result<AccessIdentity> verifyAccessToken(const QString &token) const override;

private:
    Outcome<QJsonObject> issuePair(const UserRecord &user, const QString &family);
    void revokeFamily(const QString &family);
    bool isFamilyLive(const QString &family) const;

    Database &m_db;
    UserDirectory &m_users;
    const PasswordHasher &m_hasher;
    const TokenSigner &m_signer;
    Clock m_clock;
    QObject *m_context;
    QString m_dummyHash; // checked for unknown users, so both paths take equally long
    LoginThrottle m_throttle;
};

} // namespace velmora::server
