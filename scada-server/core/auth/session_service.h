#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/access_verifier.h"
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
    static constexpr int MAX_FAILED_LOGINS = 5;
    static constexpr qint64 LOCKOUT_MS = 60 * 1000;
    static constexpr int MAX_TRACKED_NAMES = 10000;

    // `context` is the thread the answers come back on; its destruction cancels them.
    SessionService(Database &db, UserDirectory &users, const PasswordHasher &hasher, const TokenSigner &signer,
                   Clock clock, QObject *context);

    using LoginDone = std::function<void(Outcome<QJsonObject>)>;
    // Answers {accessToken, refreshToken, user}. The slow password check runs on a
    // worker thread so that other requests are not held up.
    void login(const QString &username, const QString &password, LoginDone done);
    Outcome<QJsonObject> registerUser(const QJsonObject &body, const QString &roleCode);
    // A fresh pair in the same family. Windows share one persisted token but each
    // rotates on its own, so an older token of a live family stays valid until it
    // expires or the family is logged out.
    Outcome<QJsonObject> refresh(const QString &refreshToken);
    void logout(const QString &refreshToken);
    // Revokes every refresh token of a user (password change, disabling).
    void revokeAllFor(qint64 userId);
    // A pair for a user who proved identity another way (QR confirmation).
    Outcome<QJsonObject> issueSession(qint64 userId);

    Result<AccessIdentity> verifyAccessToken(const QString &token) const override;

private:
    Outcome<QJsonObject> issuePair(const UserRecord &user, const QString &family);
    bool isLockedOut(const QString &username) const;
    void noteFailure(const QString &username);

    Database &m_db;
    UserDirectory &m_users;
    const PasswordHasher &m_hasher;
    const TokenSigner &m_signer;
    Clock m_clock;
    QObject *m_context;
    QString m_dummyHash; // checked for unknown users, so both paths take equally long
    struct Failures
    {
        int count = 0;
        qint64 lockedUntil = 0;
    };
    QHash<QString, Failures> m_failures;
};

} // namespace velmora::server
