/*
 * Keeps one session's user, tokens and permissions in step with the server. Password login and
 * registration run through submitCredentials into acceptSession; that, loginWithWechat and a
 * successful restoreSession end in loadPermissions, which settles the rights before the caller
 * hears back. Tokens are held twice, in the client's TokenHolder and in copies here for readers of
 * the store. The user must be set before rights are worked out, because isAdmin reads it.
 */
#include "api/session/auth_store.h"

#include "api/net/api_client.h"
#include "api/net/failure_classifier.h"
#include "api/net/token_holder.h"
#include "api/net/token_refresher.h"

#include <QDebug>
#include <QJsonArray>

namespace velmora {

namespace {

const QString ALL_PERMISSIONS = QStringLiteral("*:*");

QStringList stringList(const QJsonValue &value)
{
    // A value that is no array gives an empty list, and entries that are neither text nor number
    // are skipped: ["a", 7, null] becomes "a", "7".
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            out.append(v.toString());
        else if (v.isDouble())
            out.append(QString::number(v.toDouble()));
    return out;
}

} // namespace

AuthStore::AuthStore(ApiClient &client, QObject *parent) : QObject(parent), m_client(client), m_tokens(client.tokens())
{
    // A refresh that failed for good signs this window out.
    connect(&m_client, &ApiClient::authenticationLost, this, [this] {
        // This clears the store's own copies; the TokenHolder and the restored flag are not
        // touched here.
        m_user = {};
        m_token.clear();
        m_refreshToken.clear();
        m_permissions.clear();
        m_menuIds.clear();
        emit changed();
    });
    // Follows a token replaced during a session. An empty value on either side is ignored, so this
    // handler neither signs in nor signs out; those paths set m_token themselves.
    connect(&m_tokens, &TokenHolder::tokenChanged, this, [this] {
        const QString t = m_tokens.getToken();
        if (!t.isEmpty() && !m_token.isEmpty() && t != m_token) {
            m_token = t;
            emit changed();
        }
    });
}

void AuthStore::mergeIntoUser(const QJsonObject &fields)
{
    // Without a user there is nothing to merge into; inserting anyway would make hasUser true for
    // someone not signed in.
    if (m_user.isEmpty() || fields.isEmpty())
        return;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        m_user.insert(it.key(), it.value());
    emit changed();
}

QString AuthStore::role() const
{
    return m_user.value(u"role").toString();
}

bool AuthStore::isAdmin() const
{
    // The role may come as plain text or as a nested entity with a code, and either one is enough.
    // Missing members read as empty text, so an empty user is no admin.
    return role() == u"admin" || m_user.value(u"roleEntity").toObject().value(u"code").toString() == u"admin";
}

QString AuthStore::failureText(const ApiError &error) const
{
    // A body that is not an object, as when no reply came, yields empty text here and falls
    // through to the transport cases.
    const QString server = error.body.toObject().value(u"message").toString();
    if (!server.isEmpty())
        return server;
    switch (error.transport) {
    case TransportFailure::NotReached:
    case TransportFailure::DroppedAfterSend:
        return m_client.resolver()(QStringLiteral("error.network"));
    case TransportFailure::TimedOut:
        return m_client.resolver()(QStringLiteral("error.timeout"));
    default:
        break;
    }
    return m_client.resolver()(QStringLiteral("system.login.errorGeneric"));
}

void AuthStore::login(const QString &username, const QString &password, Done done)
{
    submitCredentials(QStringLiteral("/auth/login"), QJsonObject{{"username", username}, {"password", password}},
                      std::move(done));
}

void AuthStore::registerUser(const Registration &data, Done done)
{
    QJsonObject body{{"username", data.username}, {"password", data.password}, {"email", data.email}};
    if (!data.displayName.isEmpty())
        body.insert(QStringLiteral("displayName"), data.displayName);
    submitCredentials(QStringLiteral("/auth/register"), body, std::move(done));
}

void AuthStore::submitCredentials(const QString &path, const QJsonObject &body, Done done)
{
    m_loading = true;
    emit changed();
    // Silent, because the failure text goes to the caller through done. On success changed waits
    // until acceptSession has the permissions, so listeners don't see a user without rights.
    m_client.post(path, body, {.noRetry = true, .silent = true})->then(this, [this, done](const ApiOutcome &o) {
        m_loading = false;
        if (!o.ok) {
            emit changed();
            done(Status::failure(failureText(o.error)));
            return;
        }
        acceptSession(envelopeData(o.response.body).toObject(), done);
    });
}

void AuthStore::acceptSession(const QJsonObject &data, Done done)
{
    const QString access = data.value(u"accessToken").toString();
    if (!access.isEmpty()) {
        const QString refresh = data.value(u"refreshToken").toString();
        // Set before setToken, so a tokenChanged raised by that call finds equal values and does
        // not announce a half-filled session.
        m_token = access;
        m_refreshToken = refresh;
        m_tokens.setToken(access);
        m_tokens.setRefreshToken(refresh);
        if (!refresh.isEmpty())
            m_tokens.persistRefreshToken(refresh);
    } else {
        // Cookie mode: the server set HttpOnly cookies; hold the marker.
        m_token = m_refreshToken = TokenHolder::HTTP_ONLY;
        m_tokens.setToken(TokenHolder::HTTP_ONLY);
        m_tokens.setRefreshToken(TokenHolder::HTTP_ONLY);
    }
    m_user = data.value(u"user").toObject();
    // Success is reported even when the role request fails, since loadPermissions then falls back
    // instead of reporting an error.
    loadPermissions(m_user, [this, done] {
        m_sessionRestored = true;
        emit changed();
        done(Status());
    });
}

void AuthStore::loginWithWechat(const QJsonObject &user, Done done)
{
    // Takes the cookie-mode path of acceptSession with a user the caller already has. An empty
    // user makes loadPermissions fetch the profile.
    m_token = m_refreshToken = TokenHolder::HTTP_ONLY;
    m_tokens.setToken(TokenHolder::HTTP_ONLY);
    m_tokens.setRefreshToken(TokenHolder::HTTP_ONLY);
    m_user = user;
    loadPermissions(m_user, [this, done] {
        m_sessionRestored = true;
        emit changed();
        done(Status());
    });
}

void AuthStore::loadPermissions(const QJsonObject &profile, std::function<void()> done)
{
    // Tries an embedded roleEntity, then a request by roleId, then the fallback, and calls done
    // once on whichever path it takes. It is captured by value below because the profile reply
    // arrives after this function has returned.
    auto withProfile = [this, done](const QJsonObject &p) {
        if (!p.isEmpty())
            m_user = p;
        if (m_user.contains(u"roleEntity") && m_user.value(u"roleEntity").isObject()) {
            applyRole(m_user.value(u"roleEntity").toObject());
            done();
            return;
        }
        const QJsonValue roleId = m_user.value(u"roleId");
        if (roleId.isString() || roleId.isDouble()) {
            const QString id = roleId.isString() ? roleId.toString() : QString::number(roleId.toDouble());
            // Encoding keeps the id a single path segment: "a/b" is sent as "a%2Fb". A roleId of 3
            // asks for "/roles/3".
            m_client.get(u"/roles/" + QString::fromUtf8(QUrl::toPercentEncoding(id)), {}, {.silent = true})
                ->then(this, [this, done](const ApiOutcome &o) {
                    if (o.ok)
                        applyRole(envelopeData(o.response.body).toObject());
                    else
                        fallbackPermissions();
                    done();
                });
            return;
        }
        fallbackPermissions();
        done();
    };
    if (!profile.isEmpty()) {
        withProfile(profile);
        return;
    }
    m_client.get(QStringLiteral("/users/profile"))->then(this, [this, withProfile](const ApiOutcome &o) {
        if (o.ok) {
            withProfile(envelopeData(o.response.body).toObject());
        } else {
            fallbackPermissions();
            // An empty profile leaves m_user as it was, so the role steps run on what is already
            // known and done is still called.
            withProfile(QJsonObject());
        }
    });
}

void AuthStore::applyRole(const QJsonObject &role)
{
    m_permissions = stringList(role.value(u"permissions"));
    m_menuIds = role.value(u"menuIds").isArray() ? stringList(role.value(u"menuIds")) : QStringList();
    // isAdmin looks at m_user, not at the role passed in, so the user must be in place first. An
    // admin whose role lists just "page:read" ends up with the wildcard alone.
    if (isAdmin() && !m_permissions.contains(ALL_PERMISSIONS))
        m_permissions = {ALL_PERMISSIONS};
}

void AuthStore::fallbackPermissions()
{
    if (m_user.value(u"roleEntity").isObject()) {
        applyRole(m_user.value(u"roleEntity").toObject());
        return;
    }
    // With no role details, an admin gets the wildcard and others get no permissions.
    m_permissions = isAdmin() ? QStringList{ALL_PERMISSIONS} : QStringList();
    m_menuIds.clear();
}

void AuthStore::restoreSession(std::function<void(bool)> done)
{
    // The flag means the attempt is over, not that it succeeded. After a failed restore later
    // callers get false at once, until logout resets the flag.
    if (m_sessionRestored) {
        done(isAuthenticated());
        return;
    }
    // Callers arriving during a restore queue up here and share its result, so one refresh runs at
    // a time.
    m_restoreWaiters.push_back(std::move(done));
    if (m_restoring)
        return;
    m_restoring = true;
    // The refresh must succeed before the profile is requested.
    m_client.refresher().refreshAccessToken()->then(this, [this](const ApiOutcome &refreshed) {
        if (!refreshed.ok) {
            finishRestore(false);
            return;
        }
        m_client.get(QStringLiteral("/users/profile"), {}, {.silent = true})->then(this, [this](const ApiOutcome &o) {
            if (!o.ok) {
                // A session whose profile can't be read is dropped entirely, so that
                // isAuthenticated agrees with the false result.
                clearLocal();
                finishRestore(false);
                return;
            }
            m_user = envelopeData(o.response.body).toObject();
            const QString access = m_tokens.getToken();
            // A refresh that leaves no readable token is treated as cookie mode, and the marker
            // keeps isAuthenticated true.
            if (access.isEmpty()) {
                m_tokens.setToken(TokenHolder::HTTP_ONLY);
                m_token = TokenHolder::HTTP_ONLY;
            } else {
                m_token = access;
            }
            m_refreshToken = m_tokens.getRefreshToken().isEmpty() ? TokenHolder::HTTP_ONLY : m_tokens.getRefreshToken();
            loadPermissions(m_user, [this] { finishRestore(true); });
        });
    });
}

void AuthStore::finishRestore(bool ok)
{
    m_restoring = false;
    m_sessionRestored = true;
    emit changed();
    // Moved out before the calls because a callback may log out and restore again, which would
    // append to the list being walked. The flags are set first so that callbacks see the finished
    // state.
    auto waiters = std::move(m_restoreWaiters);
    m_restoreWaiters.clear();
    for (const auto &w : waiters)
        w(ok);
}

void AuthStore::clearLocal()
{
    // Raises no signal itself; both callers emit changed afterwards, once their flags are set too.
    m_tokens.clearTokens();
    m_tokens.persistRefreshToken(QString());
    m_user = {};
    m_token.clear();
    m_refreshToken.clear();
    m_permissions.clear();
    m_menuIds.clear();
}

void AuthStore::logout(Done done)
{
    // The refresh token has to be read before clearLocal wipes it.
    QJsonObject body;
    if (m_tokens.hasBearerRefreshToken())
        body.insert(QStringLiteral("refreshToken"), m_tokens.getRefreshToken());
    // Forget everything right after sending: the reply no longer matters, and nothing may run
    // under the old token. Offline, the request is parked and dropped with the queue, unseen.
    auto call = m_client.post(QStringLiteral("/auth/logout"), body, {.silent = true});
    clearLocal();
    // Lets the next restoreSession run a real attempt instead of answering from the flag.
    m_sessionRestored = false;
    m_client.clearSessionState();
    emit changed();
    call->then(this, [done](const ApiOutcome &) {
        if (done)
            done(Status());
    });
}

} // namespace velmora
