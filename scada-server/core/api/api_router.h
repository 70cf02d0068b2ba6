#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/access_verifier.h"

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::server {

// How much body a route accepts; the sizes are settings (BodyLimits).
enum class BodySize {
    Small,    // log-in and other public routes: a few KB of JSON
    Standard, // ordinary signed-in requests
    Upload,   // files, archives, whole pages with their pictures
};

struct BodyLimits
{
    qint64 small = 16 * 1024;
    qint64 standard = 2 * 1024 * 1024;
    qint64 upload = 64 * 1024 * 1024;

    qint64 bytes(BodySize size) const
    {
        return size == BodySize::Small ? small : size == BodySize::Standard ? standard : upload;
    }
};

// Who may call a route. Deny by default: a route states its rule explicitly.
struct RouteAccess
{
    enum class Kind { Public, SignedIn, Permission, Custom };
    Kind kind = Kind::Permission;
    QString permission;
    // Empty: Small for public routes, Standard for the others.
    std::optional<BodySize> body;

    // The same rule for a route that takes uploads.
    RouteAccess uploads() const
    {
        RouteAccess access = *this;
        access.body = BodySize::Upload;
        return access;
    }

    static RouteAccess publicRoute() { return {Kind::Public, {}, {}}; }
    static RouteAccess signedIn() { return {Kind::SignedIn, {}, {}}; }
    static RouteAccess needs(const QString &code) { return {Kind::Permission, code, {}}; }
    // Signed in; the handler decides (e.g. "own record, or this permission").
    static RouteAccess custom(const QString &fallbackCode) { return {Kind::Custom, fallbackCode, {}}; }
};

// One routed request as the handler sees it.
struct ApiCall
{
    const HttpRequest &request;
    QHash<QString, QString> params;         // decoded path parameters
    std::optional<AccessIdentity> identity; // set for every non-public route

    QString param(const QString &name) const { return params.value(name); }
    QString query(const QString &name) const;
    bool hasQuery(const QString &name) const;
    // Body as a JSON object; an empty body reads as {}.
    Outcome<QJsonObject> jsonObject() const;
    bool isAllowed(const QString &permission) const;
};

using ApiHandler = std::function<HttpResponse(ApiCall &)>;
using ApiReply = std::function<void(HttpResponse)>;
// Answers later through `reply`; must copy from the call what it keeps.
using ApiAsyncHandler = std::function<void(ApiCall &, ApiReply reply)>;

// A handler that calls `method` of the route module's shared handler object.
template<typename Handlers>
ApiHandler bindHandler(const std::shared_ptr<Handlers> &handlers, HttpResponse (Handlers::*method)(ApiCall &))
{
    return [handlers, method](ApiCall &call) { return (handlers.get()->*method)(call); };
}

// Runs `work` with the parsed JSON object body, or answers the parse error.
template<typename F>
HttpResponse withJsonBody(ApiCall &call, F &&work)
{
    Outcome<QJsonObject> body = call.jsonObject();
    if (!body)
        return body.error().toResponse();
    return work(body.value());
}

// "page" (from 1) and "pageSize" (1..500, default 20) of the query.
Pagination pageRequest(const ApiCall &call);

// Routes REST requests below a base path. Literal segments win over
// parameters at the same position, so "/pages/outline" is never read as a
// page named "outline". Parameters are percent-decoded; a decoded segment that
// is "." or ".." or holds "/", "\" or NUL is refused before any handler runs.
//
// Public routes take Small bodies, others Standard, unless the route says more:
//   router.add("POST", "/projects/import", RouteAccess::needs(code).uploads(), handler);
// A body above Small is read only after the route's token and permission check
// passed on the head alone.
class ApiRouter
{
public:
    ApiRouter(QByteArray basePath, const AccessVerifier &verifier, BodyLimits bodyLimits = {});

    // pattern: "/projects/:projectId/pages/:pageName"
    void add(const QByteArray &method, const QString &pattern, RouteAccess access, ApiHandler handler);
    void addAsync(const QByteArray &method, const QString &pattern, RouteAccess access, ApiAsyncHandler handler);
    bool handles(const QByteArray &rawPath) const;
    // The body cap of the route the head names, or an early refusal (401/403/413).
    HeadVerdict inspectHead(const HttpRequest &head, qint64 bodyLength) const;
    void handle(const HttpRequest &request, const ApiReply &reply) const;
    const BodyLimits &bodyLimits() const { return m_bodyLimits; }

    static constexpr qint64 MAX_JSON_BODY_BYTES = 32 * 1024 * 1024;

private:
    struct Route
    {
        QByteArray method;
        QStringList segments; // ":name" for parameters
        RouteAccess access;
        ApiAsyncHandler handler;
    };

    const Route *match(const QByteArray &method, const QStringList &segments, QHash<QString, QString> &params,
                       bool &pathMatched) const;
    // The route of a request and its decoded segments; an error response when none.
    const Route *resolve(const HttpRequest &request, QHash<QString, QString> &params,
                         std::optional<HttpResponse> &error) const;
    // The caller's identity when the route lets them in, else the refusal.
    Result<AccessIdentity, HttpResponse> authorize(const Route &route, const HttpRequest &request) const;

    QByteArray m_basePath;
    const AccessVerifier &m_verifier;
    BodyLimits m_bodyLimits;
    QList<Route> m_routes;
};

} // namespace velmora::server
