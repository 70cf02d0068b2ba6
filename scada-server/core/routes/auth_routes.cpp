#include "scada-server/core/routes/auth_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <memory>

namespace velmora::server {

namespace {
constexpr qint64 QR_LIFETIME_MS = 120 * 1000;

// Simulated QR-code log-in: a code is confirmed or cancelled by a second call
// instead of a phone. Only active when the server is configured for it.
class WechatMockFlow
{
public:
    struct Entry
    {
        QString status = QStringLiteral("pending");
        qint64 createdAt = 0;
    };
    QHash<QString, Entry> entries;
};

QByteArray cookieHeader(const QByteArray &name, const QString &value, qint64 maxAgeSeconds)
{
    return name + '=' + value.toLatin1()
           + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(maxAgeSeconds);
}

void setSessionCookies(HttpResponse &response, const QJsonObject &pair)
{
    response.headers.append(
        {"Set-Cookie", cookieHeader("xq_access_token", pair.value(QStringLiteral("accessToken")).toString(),
                                    TokenSigner::DEFAULT_TTL_MS / 1000)});
    response.headers.append(
        {"Set-Cookie", cookieHeader("xq_refresh_token", pair.value(QStringLiteral("refreshToken")).toString(),
                                    SessionService::REFRESH_TTL_MS / 1000)});
}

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
} // namespace

void addAuthRoutes(ApiRouter &router, ServerContext &context)
{
    ServerContext *ctx = &context;
    auto wechat = std::make_shared<WechatMockFlow>();

    router.add("GET", QStringLiteral("/system/health"), RouteAccess::publicRoute(), [ctx](ApiCall &) {
        return apiOk(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                 {QStringLiteral("time"), ctx->clock()},
                                 {QStringLiteral("version"), QCoreApplication::applicationVersion()}});
    });

    router.add("GET", QStringLiteral("/auth/features"), RouteAccess::publicRoute(), [ctx](ApiCall &) {
        QJsonObject features{{QStringLiteral("wechatLoginEnabled"), ctx->options.wechatMockEnabled},
                             {QStringLiteral("smsLoginEnabled"), false},
                             {QStringLiteral("registrationEnabled"), ctx->options.registrationEnabled}};
        const QJsonObject demo = demoAccount(*ctx);
        if (!demo.isEmpty())
            features.insert(QStringLiteral("demoAccount"), demo);
        return apiOk(features);
    });

    router.addAsync("POST", QStringLiteral("/auth/login"), RouteAccess::publicRoute(),
                    [ctx](ApiCall &call, ApiReply reply) {
                        Outcome<QJsonObject> body = call.jsonObject();
                        if (!body)
                            return reply(body.error().toResponse());
                        ctx->sessions.login(body.value().value(QStringLiteral("username")).toString(),
                                            body.value().value(QStringLiteral("password")).toString(),
                                            [reply](const Outcome<QJsonObject> &pair) {
                                                reply(pair ? apiOk(pair.value(), QStringLiteral("Login successful"))
                                                           : pair.error().toResponse());
                                            });
                    });

    router.add("POST", QStringLiteral("/auth/register"), RouteAccess::publicRoute(), [ctx](ApiCall &call) {
        if (!ctx->options.registrationEnabled)
            return ApiError{403,
                            QStringLiteral("FORBIDDEN"),
                            QStringLiteral("Registration is disabled on this server"),
                            {}}
                .toResponse();
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return body.error().toResponse();
        // Self-registered accounts can look but not change anything.
        Outcome<QJsonObject> pair = ctx->sessions.registerUser(body.value(), QStringLiteral("viewer"));
        return pair ? apiOk(pair.value(), QStringLiteral("Registered")) : pair.error().toResponse();
    });

    router.add("POST", QStringLiteral("/auth/refresh"), RouteAccess::publicRoute(), [ctx](ApiCall &call) {
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return body.error().toResponse();
        QString token = body.value().value(QStringLiteral("refreshToken")).toString();
        const bool cookieMode = token.isEmpty();
        if (cookieMode)
            token = call.request.cookie("xq_refresh_token");
        Outcome<QJsonObject> pair = ctx->sessions.refresh(token);
        if (!pair)
            return pair.error().toResponse();
        if (!cookieMode)
            return apiOk(
                QJsonObject{{QStringLiteral("accessToken"), pair.value().value(QStringLiteral("accessToken"))},
                            {QStringLiteral("refreshToken"), pair.value().value(QStringLiteral("refreshToken"))}});
        HttpResponse response = apiOk(QJsonObject());
        setSessionCookies(response, pair.value());
        return response;
    });

    router.add("POST", QStringLiteral("/auth/logout"), RouteAccess::publicRoute(), [ctx](ApiCall &call) {
        Outcome<QJsonObject> body = call.jsonObject();
        const QString token = body ? body.value().value(QStringLiteral("refreshToken")).toString() : QString();
        ctx->sessions.logout(token.isEmpty() ? call.request.cookie("xq_refresh_token") : token);
        HttpResponse response = apiOk(QJsonValue(), QStringLiteral("Logged out"));
        clearSessionCookies(response);
        return response;
    });

    router.add("POST", QStringLiteral("/auth/wechat/qrcode"), RouteAccess::publicRoute(), [ctx, wechat](ApiCall &) {
        if (!ctx->options.wechatMockEnabled)
            return ApiError{404, QStringLiteral("NOT_FOUND_001"), QStringLiteral("QR-code log-in is disabled"), {}}
                .toResponse();
        const qint64 now = ctx->clock();
        for (auto it = wechat->entries.begin(); it != wechat->entries.end();)
            it = now - it->createdAt > 2 * QR_LIFETIME_MS ? wechat->entries.erase(it) : std::next(it);
        const QString state = QString::number(QRandomGenerator::system()->generate64(), 36);
        wechat->entries.insert(state, {QStringLiteral("pending"), now});
        return apiOk(QJsonObject{{QStringLiteral("state"), state},
                                 {QStringLiteral("wechatUrl"), QString()},
                                 {QStringLiteral("mock"), true}});
    });

    router.add("GET", QStringLiteral("/auth/wechat/status"), RouteAccess::publicRoute(), [ctx, wechat](ApiCall &call) {
        auto it = wechat->entries.find(call.query(QStringLiteral("state")));
        if (!ctx->options.wechatMockEnabled || it == wechat->entries.end())
            return ApiError::notFound(QStringLiteral("QR code")).toResponse();
        if (it->status == QLatin1String("pending") && ctx->clock() - it->createdAt > QR_LIFETIME_MS)
            it->status = QStringLiteral("expired");
        if (it->status != QLatin1String("confirmed"))
            return apiOk(QJsonObject{{QStringLiteral("status"), it->status}});
        wechat->entries.erase(it); // a confirmation logs in once
        const std::optional<UserRecord> user = ctx->users.findByName(ctx->options.wechatMockUser);
        Outcome<QJsonObject> pair = user ? ctx->sessions.issueSession(user->id)
                                         : Outcome<QJsonObject>::failure(
                                             ApiError::unauthorized(QStringLiteral("No QR user")));
        if (!pair)
            return pair.error().toResponse();
        HttpResponse response = apiOk(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("confirmed")},
                        {QStringLiteral("user"), pair.value().value(QStringLiteral("user"))}});
        setSessionCookies(response, pair.value());
        return response;
    });

    router.add(
        "POST", QStringLiteral("/auth/wechat/mock-scan"), RouteAccess::publicRoute(), [ctx, wechat](ApiCall &call) {
            Outcome<QJsonObject> body = call.jsonObject();
            if (!body)
                return body.error().toResponse();
            auto it = wechat->entries.find(body.value().value(QStringLiteral("state")).toString());
            if (!ctx->options.wechatMockEnabled || it == wechat->entries.end()
                || it->status != QLatin1String("pending"))
                return ApiError::notFound(QStringLiteral("QR code")).toResponse();
            const QString action = body.value().value(QStringLiteral("action")).toString();
            if (action != QLatin1String("confirm") && action != QLatin1String("cancel"))
                return ApiError::validation(QStringLiteral("action must be \"confirm\" or \"cancel\"")).toResponse();
            it->status = action == QLatin1String("confirm") ? QStringLiteral("confirmed") : QStringLiteral("cancelled");
            return apiOk();
        });

    router.add("GET", QStringLiteral("/users/profile"), RouteAccess::signedIn(), [ctx](ApiCall &call) {
        Outcome<QJsonObject> profile = ctx->users.profile(call.identity->userId);
        return profile ? apiOk(profile.value()) : profile.error().toResponse();
    });

    router.add("PATCH", QStringLiteral("/users/profile"), RouteAccess::signedIn(), [ctx](ApiCall &call) {
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return body.error().toResponse();
        Outcome<QJsonObject> current = ctx->users.profile(call.identity->userId);
        if (!current)
            return current.error().toResponse();
        // Only the user's own descriptive fields; role and status stay with admins.
        const QString displayName = body.value()
                                        .value(QStringLiteral("displayName"))
                                        .toString(current.value().value(QStringLiteral("displayName")).toString());
        const QString email = body.value()
                                  .value(QStringLiteral("email"))
                                  .toString(current.value().value(QStringLiteral("email")).toString());
        auto updated = ctx->db.exec(QStringLiteral("UPDATE users SET display_name = ?, email = ?, updated_at = ? "
                                                   "WHERE id = ?"),
                                    {displayName.left(128), email.left(256), ctx->clock(), call.identity->userId});
        if (!updated)
            return ApiError::storage(updated.error()).toResponse();
        Outcome<QJsonObject> profile = ctx->users.profile(call.identity->userId);
        return profile ? apiOk(profile.value()) : profile.error().toResponse();
    });

    router.add("POST", QStringLiteral("/users/change-password"), RouteAccess::signedIn(), [ctx](ApiCall &call) {
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return body.error().toResponse();
        const QString oldPassword = body.value().value(QStringLiteral("oldPassword")).toString();
        const QString newPassword = body.value().value(QStringLiteral("newPassword")).toString();
        const std::optional<UserRecord> user = ctx->users.findById(call.identity->userId);
        if (!user || !ctx->hasher.verify(oldPassword, user->passwordHash))
            return ApiError::validation(QStringLiteral("Current password is wrong"), QStringLiteral("oldPassword"))
                .toResponse();
        if (newPassword.size() < 8)
            return ApiError::validation(QStringLiteral("New password must be at least 8 characters"),
                                        QStringLiteral("newPassword"))
                .toResponse();
        auto updated = ctx->db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                                    {ctx->hasher.hash(newPassword), ctx->clock(), user->id});
        if (!updated)
            return ApiError::storage(updated.error()).toResponse();
        ctx->sessions.revokeAllFor(user->id);
        return apiOk(QJsonValue(), QStringLiteral("Password changed"));
    });
}

} // namespace velmora::server
