/*
 * Runs the life of a log-in session: opening it, renewing it, ending it and checking access tokens
 * against it. A session is a "family", a random id shared by its refresh tokens and carried in its
 * access tokens. login, registerUser and issueSession start a new family, refresh stays within the
 * old one, and all four end in issuePair. Revoking the rows of a family in refresh_tokens
 * therefore ends renewal and access together, since verifyAccessToken looks at the same rows.
 */
#include "scada-server/core/auth/session_service.h"

#include "scada-server/core/api/name_rules.h"

#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// `bytes` must be a multiple of 4, because whole 32-bit words are filled and a remainder would
// stay uninitialized. 12 bytes give 16 characters, 32 bytes give 43.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The table holds only this hash, so its contents cannot be presented as tokens. It has no salt
// because rows are looked up by it, and 32 random bytes leave nothing to guess.
QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

ApiError invalidCredentials()
{
    // 400, not 401: the client answers 401 with a token refresh, which makes
    // no sense for a failed log-in.
    return {400, QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Invalid username or password"), {}};
}
} // namespace

// The dummy hash carries the hasher's current iteration count, so a log-in with an unknown name
// costs a key derivation like a real one. Its last part decodes to 3 bytes, which can never equal
// a 32-byte key.
SessionService::SessionService(Database &db, UserDirectory &users, const PasswordHasher &hasher,
                               const TokenSigner &signer, Clock clock, QObject *context, LoginLimits limits) :
    m_db(db),
    m_users(users),
    m_hasher(hasher),
    m_signer(signer),
    m_clock(clock),
    m_context(context),
    m_dummyHash(QStringLiteral("pbkdf2-sha256$%1$AAAAAAAAAAAAAAAAAAAAAA==$AAAA").arg(hasher.iterations())),
    m_throttle(limits, std::move(clock))
{
}

// Answers through `done`: at once for missing input or a throttled caller, otherwise later from
// m_context's thread. The slow hash runs on a pool thread with its own copies, while the user
// lookup, the throttle and the token insert stay off that thread. The continuation uses `this`, so
// the service must still exist when it runs.
void SessionService::login(const QString &username, const QString &password, const QString &source, LoginDone done)
{
    if (username.trimmed().isEmpty() || password.isEmpty())
        return done(
            Outcome<QJsonObject>::failure(ApiError::validation(QStringLiteral("Username and password are required"))));
    const std::optional<UserRecord> user = m_users.findByName(username.trimmed());
    // Every spelling that reaches one account counts against that account.
    const QString account = user ? QStringLiteral("#") + QString::number(user->id)
                                 : LoginThrottle::canonicalName(username).left(128);
    if (const qint64 wait = m_throttle.begin(account, source); wait > 0)
        return done(Outcome<QJsonObject>::failure(
            ApiError{429,
                     QStringLiteral("TOO_MANY_ATTEMPTS"),
                     QStringLiteral("Too many failed log-ins; try again in %1 s").arg((wait + 999) / 1000),
                     {}}));
    const QString stored = user ? user->passwordHash : m_dummyHash;
    const qint64 userId = user ? user->id : 0;
    QtConcurrent::run([hasher = m_hasher, password, stored] {
        return hasher.verify(password, stored);
    }).then(m_context, [this, username, userId, account, source, done = std::move(done)](bool verified) {
        // Read again: the account may have changed while the hash ran.
        const std::optional<UserRecord> current = userId ? m_users.findById(userId) : std::nullopt;
        // Comes before every return below, because the claim made by begin() has to be given back
        // on each path. A disabled account with the right password counts as a success here.
        m_throttle.finish(account, source, verified && current);
        if (!verified || !current) {
            qInfo().noquote() << "[Auth] failed log-in for" << username.trimmed().left(64) << "from" << source;
            return done(Outcome<QJsonObject>::failure(invalidCredentials()));
        }
        // Told only after the password has matched, so someone guessing cannot find out that an
        // account is disabled.
        if (!current->enabled)
            return done(Outcome<QJsonObject>::failure(
                ApiError{403, QStringLiteral("AUTH_002"), QStringLiteral("This account is disabled"), {}}));
        done(issuePair(*current, randomToken(12)));
    });
}

// The role comes from the caller and is never read from `body`, so a request cannot choose its
// own. Username and email are trimmed; the password is kept exactly as sent.
Outcome<QJsonObject> SessionService::registerUser(const QJsonObject &body, const QString &roleCode)
{
    const QString username = body.value(QStringLiteral("username")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    static const QRegularExpression userPattern(QStringLiteral("^[A-Za-z0-9_.@-]{3,64}$"));
    static const QRegularExpression emailPattern(QStringLiteral("^\\S+@\\S+\\.\\S+$"));
    if (!userPattern.match(username).hasMatch())
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Username must be 3 to 64 letters, digits or _ . @ -"),
                                 QStringLiteral("username")));
    if (password.size() < 6)
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Password must be at least 6 characters"), QStringLiteral("password")));
    if (!emailPattern.match(email).hasMatch())
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Invalid email format"), QStringLiteral("email")));
    // Gives a clear conflict message in the usual case. If the insert itself fails, the answer is
    // a storage error instead.
    if (m_users.findByName(username))
        return Outcome<QJsonObject>::failure(ApiError::conflict(QStringLiteral("Username already exists")));
    const std::optional<qint64> roleId = m_users.roleIdByCode(roleCode);
    if (!roleId)
        return Outcome<QJsonObject>::failure(ApiError::storage(QStringLiteral("missing role ") + roleCode));
    const qint64 now = m_clock();
    auto inserted = m_db.exec(QStringLiteral("INSERT INTO users(username, password_hash, email, display_name, "
                                             "role_id, enabled, created_at, updated_at) VALUES(?,?,?,?,?,1,?,?)"),
                              {username, m_hasher.hash(password), email,
                               body.value(QStringLiteral("displayName")).toString().left(128), *roleId, now, now});
    if (!inserted)
        return Outcome<QJsonObject>::failure(ApiError::storage(inserted.error()));
    const std::optional<UserRecord> user = m_users.findByName(username);
    if (!user)
        return Outcome<QJsonObject>::failure(ApiError::storage(QStringLiteral("user vanished after insert")));
    return issuePair(*user, randomToken(12));
}

// The refresh row has to be stored for the access token to work at all, since verifyAccessToken
// refuses a family without an unrevoked row. The plain refresh token leaves only in this reply.
// Each pair gets a full new lifetime, so a session lasts as long as it is renewed in time.
Outcome<QJsonObject> SessionService::issuePair(const UserRecord &user, const QString &family)
{
    const QString refreshToken = randomToken(32);
    const qint64 now = m_clock();
    auto stored = m_db.exec(QStringLiteral("INSERT INTO refresh_tokens(token_hash, user_id, family, expires_at, "
                                           "revoked, created_at) VALUES(?,?,?,?,0,?)"),
                            {tokenHash(refreshToken), user.id, family, now + REFRESH_TTL_MS, now});
    if (!stored)
        return Outcome<QJsonObject>::failure(ApiError::storage(stored.error()));
    Outcome<QJsonObject> profile = m_users.profile(user.id);
    if (!profile)
        return Outcome<QJsonObject>::failure(profile.error());
    return QJsonObject{{QStringLiteral("accessToken"), m_signer.issue(user.id, user.username, family)},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("expiresIn"), TokenSigner::DEFAULT_TTL_MS / 1000},
                       {QStringLiteral("user"), profile.value()}};
}

// Exchanges a refresh token for a new pair. The first use stamps used_at; a later use is accepted
// only as a near-simultaneous repeat, and otherwise revokes the family. Unknown, revoked, expired
// and replayed tokens all get the same answer.
Outcome<QJsonObject> SessionService::refresh(const QString &refreshToken)
{
    const ApiError rejected = ApiError::unauthorized(QStringLiteral("Invalid or expired refresh token"));
    if (refreshToken.isEmpty() || refreshToken.size() > 512)
        return Outcome<QJsonObject>::failure(rejected);
    const QString hash = tokenHash(refreshToken);
    // The last column: whether this is the family's most recently used token.
    auto query = m_db.exec(QStringLiteral("SELECT t.user_id, t.family, t.expires_at, t.revoked, t.used_at, "
                                          "NOT EXISTS (SELECT 1 FROM refresh_tokens n WHERE n.family = t.family "
                                          "AND n.token_hash <> t.token_hash AND n.used_at >= t.used_at) "
                                          "FROM refresh_tokens t WHERE t.token_hash = ?"),
                           {hash});
    if (!query)
        return Outcome<QJsonObject>::failure(ApiError::storage(query.error()));
    QSqlQuery &q = query.value();
    const qint64 now = m_clock();
    if (!q.next() || q.value(3).toBool() || q.value(2).toLongLong() <= now)
        return Outcome<QJsonObject>::failure(rejected);
    const QString family = q.value(1).toString();
    if (!q.value(4).isNull()) {
        // Allows for two requests that send the same token at nearly the same moment. If A was
        // used at 1000 and its successor B at 5000, a repeat of A is refused even within the grace
        // time, because B shows that the client had moved on. The repeat does not touch used_at,
        // so the grace time cannot be stretched.
        const bool racingRefresh = now - q.value(4).toLongLong() <= REFRESH_GRACE_MS && q.value(5).toBool();
        if (!racingRefresh) {
            // Someone holds a copy of a token that was already exchanged: end the session for both.
            qWarning().noquote() << "[Auth] used refresh token presented again; session" << family.left(8) << "revoked";
            revokeFamily(family);
            return Outcome<QJsonObject>::failure(rejected);
        }
    } else if (auto used = m_db.exec(QStringLiteral("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?"),
                                     {now, hash});
               !used) {
        return Outcome<QJsonObject>::failure(ApiError::storage(used.error()));
    }
    // Reads the account anew, so a user who was disabled or removed cannot renew a session.
    const std::optional<UserRecord> user = m_users.findById(q.value(0).toLongLong());
    if (!user || !user->enabled)
        return Outcome<QJsonObject>::failure(rejected);
    return issuePair(*user, family);
}

// Either token is enough to find the session: if the access token is missing or fails
// verification, the refresh token still leads to the family. Tokens that match nothing are ignored
// without an error.
void SessionService::logout(const QString &refreshToken, const QString &accessToken)
{
    if (!accessToken.isEmpty()) {
        if (Result<AccessClaims> claims = m_signer.verify(accessToken); claims && !claims.value().session.isEmpty())
            revokeFamily(claims.value().session);
    }
    if (refreshToken.isEmpty())
        return;
    auto query = m_db.exec(QStringLiteral("SELECT family FROM refresh_tokens WHERE token_hash = ?"),
                           {tokenHash(refreshToken)});
    if (query && query.value().next())
        revokeFamily(query.value().value(0).toString());
}

void SessionService::revokeFamily(const QString &family)
{
    m_db.exec(QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE family = ?"), {family});
}

// A failed query counts as "not live", so a database error refuses access instead of granting it.
bool SessionService::isFamilyLive(const QString &family) const
{
    auto query = m_db.exec(QStringLiteral("SELECT 1 FROM refresh_tokens WHERE family = ? AND revoked = 0 LIMIT 1"),
                           {family});
    return query && query.value().next();
}

// Covers every session of the user, the current one included. To keep the caller logged in,
// issueSession must run after this; a pair issued before would be revoked as well.
void SessionService::revokeAllFor(qint64 userId)
{
    m_db.exec(QStringLiteral("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ?"), {userId});
}

// Asks for no password and bypasses the throttle, so the caller must already have established who
// the user is.
Outcome<QJsonObject> SessionService::issueSession(qint64 userId)
{
    const std::optional<UserRecord> user = m_users.findById(userId);
    if (!user || !user->enabled)
        return Outcome<QJsonObject>::failure(ApiError::unauthorized(QStringLiteral("Unknown user")));
    return issuePair(*user, randomToken(12));
}

// Three steps, each able to refuse: the token itself, then its session, then the user. The last
// two read stored state on every call, so a log-out takes effect before the token expires.
Result<AccessIdentity> SessionService::verifyAccessToken(const QString &token) const
{
    Result<AccessClaims> claims = m_signer.verify(token);
    if (!claims)
        return Result<AccessIdentity>::failure(claims.error());
    // Log-out, a password change or a replayed refresh token end the access tokens of that session too.
    if (!isFamilyLive(claims.value().session))
        return Result<AccessIdentity>::failure(QStringLiteral("Session has ended"));
    std::optional<AccessIdentity> identity = m_users.identity(claims.value().userId);
    if (!identity)
        return Result<AccessIdentity>::failure(QStringLiteral("User no longer exists or is disabled"));
    return *identity;
}

} // namespace velmora::server
