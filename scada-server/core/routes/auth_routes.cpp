/*
 * Handles log-in, registration, token refresh, log-out and the signed-in user's own account,
 * together with a simulated QR-code log-in. Handlers read the request, leave sessions and users to
 * the services in ServerContext, and turn the outcome into an HTTP response. Tokens travel either
 * in JSON bodies or in a pair of cookies, depending on the call. The QR flow runs from issuing a
 * code, through confirming it, to a status poll that opens the session, and its codes live in a
 * table shared by those calls. addAuthRoutes() creates both handler objects and binds them to
 * their paths.
 */
#include "scada-server/core/routes/auth_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"
#include "scada-server/core/store/user_repository.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <memory>

namespace velmora::server {

namespace {
// Age in milliseconds after which a pending code is reported as expired. Entries stay in the table
// for up to twice this time before they can be swept out.
constexpr qint64 QR_LIFETIME_MS = 120 * 1000;

// Builds one Set-Cookie value. HttpOnly keeps page scripts from reading the token, and a Max-Age
// of 0 makes the browser drop the cookie at once.
QByteArray cookieHeader(const QByteArray &name, const QString &value, qint64 maxAgeSeconds)
{
    return name + '=' + value.toLatin1()
           + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(maxAgeSeconds);
}

// Each cookie needs a Set-Cookie header of its own, so both are appended. The lifetimes are kept
// in milliseconds while Max-Age counts seconds, hence the division by 1000.
void setSessionCookies(HttpResponse &response, const QJsonObject &pair)
{
    response.headers.append(
        {"Set-Cookie", cookieHeader("xq_access_token", pair.value(QStringLiteral("accessToken")).toString(),
                                    TokenSigner::DEFAULT_TTL_MS / 1000)});
    response.headers.append(
        {"Set-Cookie", cookieHeader("xq_refresh_token", pair.value(QStringLiteral("refreshToken")).toString(),
                                    SessionService::REFRESH_TTL_MS / 1000)});
}

// A browser replaces a cookie only when name and path match, so these must stay the same as in
// setSessionCookies().
void clearSessionCookies(HttpResponse &response)
{
    response.headers.append({"Set-Cookie", cookieHeader("xq_access_token", {}, 0)});
    response.headers.append({"Set-Cookie", cookieHeader("xq_refresh_token", {}, 0)});
}

QJsonObject demoAccount(const ServerContext &context)
{
    // Shown on the log-in view only for a demo server that nobody else can reach.
    if (!context.options.demo || !QHostAddress(context.options.listenHost).isLoopback())
        return {};
    QFile file(context.options.dataDir + QStringLiteral("/demo-account.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

HttpResponse profileResponse(const Outcome<QJsonObject> &profile)
{
    return profile ? apiOk(profile.value()) : profile.error().toResponse();
}

// Log-in, sessions and the signed-in user's own account.
class AuthHandlers
{
public:
    AuthHandlers(ServerContext &context, UserRepository &accounts) : m_context(context), m_accounts(accounts) {}

    HttpResponse health(ApiCall &)
    {
        return apiOk(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                 {QStringLiteral("time"), m_context.clock()},
                                 {QStringLiteral("version"), QCoreApplication::applicationVersion()}});
    }

    HttpResponse features(ApiCall &)
    {
        QJsonObject features{{QStringLiteral("wechatLoginEnabled"), m_context.options.wechatMockEnabled},
                             {QStringLiteral("smsLoginEnabled"), false},
                             {QStringLiteral("registrationEnabled"), m_context.options.registrationEnabled}};
        const QJsonObject demo = demoAccount(m_context);
        // The member is left out altogether when there is no demo account, so a client can test
        // for its presence.
        if (!demo.isEmpty())
            features.insert(QStringLiteral("demoAccount"), demo);
        return apiOk(features);
    }

    void login(ApiCall &call, const ApiReply &reply)
    {
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return reply(body.error().toResponse());
        // The result arrives through a callback. The lambda keeps its own copy of reply and
        // nothing from call, so it stays valid even if it runs after this method has returned.
        m_context.sessions.login(body.value().value(QStringLiteral("username")).toString(),
                                 body.value().value(QStringLiteral("password")).toString(),
                                 clientAddress(call.request.peerAddress), [reply](const Outcome<QJsonObject> &pair) {
                                     reply(pair ? apiOk(pair.value(), QStringLiteral("Login successful"))
                                                : pair.error().toResponse());
                                 });
    }

    HttpResponse registerUser(ApiCall &call)
    {
        // Tested before the body is parsed, so a server with registration turned off answers 403
        // even to malformed JSON.
        if (!m_context.options.registrationEnabled)
            return ApiError{403,
                            QStringLiteral("FORBIDDEN"),
                            QStringLiteral("Registration is disabled on this server"),
                            {}}
                .toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            // Self-registered accounts can look but not change anything.
            Outcome<QJsonObject> pair = m_context.sessions.registerUser(body, QStringLiteral("viewer"));
            return pair ? apiOk(pair.value(), QStringLiteral("Registered")) : pair.error().toResponse();
        });
    }

    // Serves two kinds of client. One that sends the token in the body gets the new pair back in
    // the body; one that relies on the cookie gets the new pair as cookies only.
    HttpResponse refresh(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            QString token = body.value(QStringLiteral("refreshToken")).toString();
            // Recorded before token is overwritten from the cookie, because the form of the answer
            // depends on where the token came from.
            const bool cookieMode = token.isEmpty();
            if (cookieMode)
                token = call.request.cookie("xq_refresh_token");
            Outcome<QJsonObject> pair = m_context.sessions.refresh(token);
            if (!pair)
                return pair.error().toResponse();
            if (!cookieMode)
                return apiOk(
                    QJsonObject{{QStringLiteral("accessToken"), pair.value().value(QStringLiteral("accessToken"))},
                                {QStringLiteral("refreshToken"), pair.value().value(QStringLiteral("refreshToken"))}});
            // The body stays empty on purpose: repeating the tokens here would expose to page
            // scripts what the HttpOnly cookies keep from them.
            HttpResponse response = apiOk(QJsonObject());
            setSessionCookies(response, pair.value());
            return response;
        });
    }

    HttpResponse logout(ApiCall &call)
    {
        Outcome<QJsonObject> body = call.jsonObject();
        // A body that cannot be parsed is not an error here. The token is then empty and the
        // refresh cookie is used instead; a token in the body takes precedence over the cookie.
        const QString token = body ? body.value().value(QStringLiteral("refreshToken")).toString() : QString();
        m_context.sessions.logout(token.isEmpty() ? call.request.cookie("xq_refresh_token") : token,
                                  call.request.bearerToken());
        HttpResponse response = apiOk(QJsonValue(), QStringLiteral("Logged out"));
        // The browser's cookies are cleared whichever way the token was sent.
        clearSessionCookies(response);
        return response;
    }

    // Dereferences call.identity without a test, as the two account methods below do. They rely on
    // being registered with RouteAccess::signedIn(); a public route to them would have no user to
    // work on.
    HttpResponse profile(ApiCall &call) { return profileResponse(m_context.users.profile(call.identity->userId)); }

    HttpResponse updateProfile(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const qint64 userId = call.identity->userId;
            // The stored profile supplies the defaults: a member that is absent or not a string
            // keeps its old value. An empty string is still a string, so sending "" blanks the
            // field.
            Outcome<QJsonObject> current = m_context.users.profile(userId);
            if (!current)
                return current.error().toResponse();
            // Only the user's own descriptive fields; role and status stay with admins.
            const QString displayName = body.value(QStringLiteral("displayName"))
                                            .toString(current.value().value(QStringLiteral("displayName")).toString());
            const QString email =
                body.value(QStringLiteral("email")).toString(current.value().value(QStringLiteral("email")).toString());
            // Longer values are cut to 128 and 256 UTF-16 units without an error.
            if (Outcome<void> saved = m_accounts.updateProfile(userId, displayName.left(128), email.left(256)); !saved)
                return saved.error().toResponse();
            // Read again after saving, so the client sees the stored values, including any cut
            // made above.
            return profileResponse(m_context.users.profile(userId));
        });
    }

    HttpResponse changePassword(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString oldPassword = body.value(QStringLiteral("oldPassword")).toString();
            const QString newPassword = body.value(QStringLiteral("newPassword")).toString();
            const std::optional<UserRecord> user = m_context.users.findById(call.identity->userId);
            // The current password is proved before the new one is looked at, so a signed-in
            // session alone is not enough to change it. A user record that no longer exists gets
            // the same answer.
            if (!user || !m_context.hasher.verify(oldPassword, user->passwordHash))
                return ApiError::validation(QStringLiteral("Current password is wrong"), QStringLiteral("oldPassword"))
                    .toResponse();
            // size() counts UTF-16 units; exactly 8 is accepted.
            if (newPassword.size() < 8)
                return ApiError::validation(QStringLiteral("New password must be at least 8 characters"),
                                            QStringLiteral("newPassword"))
                    .toResponse();
            if (Outcome<void> saved = m_accounts.setPasswordHash(user->id, m_context.hasher.hash(newPassword)); !saved)
                return saved.error().toResponse();
            // Comes after the new hash is stored, so a failed save leaves the user's sessions as
            // they were.
            m_context.sessions.revokeAllFor(user->id);
            return apiOk(QJsonValue(), QStringLiteral("Password changed"));
        });
    }

private:
    ServerContext &m_context;
    UserRepository &m_accounts;
};

// Simulated QR-code log-in: a code is confirmed or cancelled by a second call
// instead of a phone. Only active when the server is configured for it.
class WechatMockFlow
{
public:
    explicit WechatMockFlow(ServerContext &context) : m_context(context) {}

    HttpResponse issueCode(ApiCall &)
    {
        if (!m_context.options.wechatMockEnabled)
            return ApiError{404, QStringLiteral("NOT_FOUND_001"), QStringLiteral("QR-code log-in is disabled"), {}}
                .toResponse();
        const qint64 now = m_context.clock();
        // Old codes are swept out here, when a new one is issued; there is no timer. The limit is
        // twice the lifetime so that a late poll can still learn what happened: a code made at 0
        // is reported as expired when polled at 130 s, and is removed by the first code issued
        // after 240 s. erase() returns the next iterator, which is why the loop header does not
        // advance.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = now - it->createdAt > 2 * QR_LIFETIME_MS ? m_entries.erase(it) : std::next(it);
        // 64 bits from the system's random source, written in base 36, which gives at most 13
        // characters. The text is both the table key and what the client presents when polling.
        const QString state = QString::number(QRandomGenerator::system()->generate64(), 36);
        m_entries.insert(state, {QStringLiteral("pending"), now});
        return apiOk(QJsonObject{{QStringLiteral("state"), state},
                                 {QStringLiteral("wechatUrl"), QString()},
                                 {QStringLiteral("mock"), true}});
    }

    HttpResponse status(ApiCall &call)
    {
        auto it = m_entries.find(call.query(QStringLiteral("state")));
        // A disabled flow and an unknown code give the same answer.
        if (!m_context.options.wechatMockEnabled || it == m_entries.end())
            return codeNotFound();
        // Expiry is worked out when the client polls and is then stored in the entry. It applies
        // to pending codes only; a confirmed or cancelled one keeps its status.
        if (it->status == QLatin1String("pending") && m_context.clock() - it->createdAt > QR_LIFETIME_MS)
            it->status = QStringLiteral("expired");
        // Pending, expired and cancelled codes are reported and stay in the table, so the client
        // can ask again and get an answer.
        if (it->status != QLatin1String("confirmed"))
            return apiOk(QJsonObject{{QStringLiteral("status"), it->status}});
        // The iterator is invalid from here on, so nothing below may read the entry. The code is
        // used up even if no session can be issued.
        m_entries.erase(it); // a confirmation logs in once
        // The session belongs to the user named in the server options, whoever confirmed the code.
        const std::optional<UserRecord> user = m_context.users.findByName(m_context.options.wechatMockUser);
        Outcome<QJsonObject> pair = user ? m_context.sessions.issueSession(user->id)
                                         : Outcome<QJsonObject>::failure(
                                             ApiError::unauthorized(QStringLiteral("No QR user")));
        if (!pair)
            return pair.error().toResponse();
        // The body carries only the status and the user; the tokens go out as cookies.
        HttpResponse response = apiOk(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("confirmed")},
                        {QStringLiteral("user"), pair.value().value(QStringLiteral("user"))}});
        setSessionCookies(response, pair.value());
        return response;
    }

    HttpResponse mockScan(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            auto it = m_entries.find(body.value(QStringLiteral("state")).toString());
            // Only a pending code can be acted on, so the first action is final: confirming a
            // cancelled code, or confirming twice, is answered as not found.
            if (!m_context.options.wechatMockEnabled || it == m_entries.end() || it->status != QLatin1String("pending"))
                return codeNotFound();
            const QString action = body.value(QStringLiteral("action")).toString();
            if (action != QLatin1String("confirm") && action != QLatin1String("cancel"))
                return ApiError::validation(QStringLiteral("action must be \"confirm\" or \"cancel\"")).toResponse();
            it->status = action == QLatin1String("confirm") ? QStringLiteral("confirmed") : QStringLiteral("cancelled");
            return apiOk();
        });
    }

private:
    // One issued code. It starts as pending and moves once, to confirmed, cancelled or expired; no
    // status leads back to pending.
    struct Entry
    {
        QString status = QStringLiteral("pending");
        // Milliseconds from m_context.clock(), the same clock the age checks subtract it from.
        qint64 createdAt = 0;
    };

    static HttpResponse codeNotFound() { return ApiError::notFound(QStringLiteral("QR code")).toResponse(); }

    ServerContext &m_context;
    // Issued codes by their state text. They are held in memory only, so a restart forgets them.
    QHash<QString, Entry> m_entries;
};
} // namespace

void addAuthRoutes(ApiRouter &router, ServerContext &context, UserRepository &accounts)
{
    const auto auth = std::make_shared<AuthHandlers>(context, accounts);
    // The QR routes must share this one object, since it holds the table in which a code is
    // issued, confirmed and polled. Both handler objects keep references to context, and auth also
    // to accounts, so these must outlive the routes.
    const auto wechat = std::make_shared<WechatMockFlow>(context);
    const RouteAccess open = RouteAccess::publicRoute();

    router.add("GET", QStringLiteral("/system/health"), open, bindHandler(auth, &AuthHandlers::health));
    router.add("GET", QStringLiteral("/auth/features"), open, bindHandler(auth, &AuthHandlers::features));
    // Registered as asynchronous because login() answers through a callback, while the other
    // handlers return their response.
    router.addAsync("POST", QStringLiteral("/auth/login"), open,
                    [auth](ApiCall &call, ApiReply reply) { auth->login(call, reply); });
    router.add("POST", QStringLiteral("/auth/register"), open, bindHandler(auth, &AuthHandlers::registerUser));
    router.add("POST", QStringLiteral("/auth/refresh"), open, bindHandler(auth, &AuthHandlers::refresh));
    router.add("POST", QStringLiteral("/auth/logout"), open, bindHandler(auth, &AuthHandlers::logout));

    router.add("POST", QStringLiteral("/auth/wechat/qrcode"), open, bindHandler(wechat, &WechatMockFlow::issueCode));
    router.add("GET", QStringLiteral("/auth/wechat/status"), open, bindHandler(wechat, &WechatMockFlow::status));
    router.add("POST", QStringLiteral("/auth/wechat/mock-scan"), open, bindHandler(wechat, &WechatMockFlow::mockScan));

    router.add("GET", QStringLiteral("/users/profile"), RouteAccess::signedIn(),
               bindHandler(auth, &AuthHandlers::profile));
    router.add("PATCH", QStringLiteral("/users/profile"), RouteAccess::signedIn(),
               bindHandler(auth, &AuthHandlers::updateProfile));
    router.add("POST", QStringLiteral("/users/change-password"), RouteAccess::signedIn(),
               bindHandler(auth, &AuthHandlers::changePassword));
}

} // namespace velmora::server
