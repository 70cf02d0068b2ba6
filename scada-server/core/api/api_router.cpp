/*
 * Matches REST requests to registered routes, checks the caller's access and runs the handler. A
 * request can pass through twice: inspectHead judges the head and the announced body length, and
 * handle later serves the request. Both find the route through resolve and match and check the
 * caller through authorize, so they agree on the route and its access rule. Both only read the
 * route list, which add and addAsync fill.
 */
#include "scada-server/core/api/api_router.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora::server {

// A missing item and an empty one both read as an empty string; hasQuery tells them apart.
QString ApiCall::query(const QString &name) const
{
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

bool ApiCall::hasQuery(const QString &name) const
{
    return request.query.hasQueryItem(name);
}

// The checks run from cheap to costly: a blank body returns {} at once, and the size is tested
// before parsing. MAX_JSON_BODY_BYTES applies on top of the route's own limit, so even an upload
// route refuses JSON above 32 MiB here.
Outcome<QJsonObject> ApiCall::jsonObject() const
{
    const Result<QByteArray> body = request.content();
    if (!body)
        return Outcome<QJsonObject>::failure(ApiError::storage(body.error()));
    if (body.value().trimmed().isEmpty())
        return QJsonObject();
    if (body.value().size() > ApiRouter::MAX_JSON_BODY_BYTES)
        return Outcome<QJsonObject>::failure(
            ApiError{413, QStringLiteral("BAD_REQUEST"), QStringLiteral("JSON body is too large"), {}});
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.value(), &error);
    if (error.error != QJsonParseError::NoError)
        return Outcome<QJsonObject>::failure(ApiError::badRequest(
            QStringLiteral("Malformed JSON body at offset %1: %2").arg(error.offset).arg(error.errorString())));
    if (!doc.isObject())
        return Outcome<QJsonObject>::failure(ApiError::badRequest(QStringLiteral("JSON body must be an object")));
    return doc.object();
}

// On a public route no identity is set, so the answer is false for any permission.
bool ApiCall::isAllowed(const QString &permission) const
{
    return identity && identity->hasPermission(permission);
}

Pagination pageRequest(const ApiCall &call)
{
    Pagination p;
    // toInt gives 0 for missing or non-numeric text, so page falls back to 1 and pageSize to 20. A
    // pageSize of 1000 is cut to 500.
    p.page = qMax(1, call.query(QStringLiteral("page")).toInt());
    const int size = call.query(QStringLiteral("pageSize")).toInt();
    p.pageSize = size > 0 ? qMin(size, 500) : 20;
    return p;
}

ApiRouter::ApiRouter(QByteArray basePath, const AccessVerifier &verifier, BodyLimits bodyLimits) :
    m_basePath(std::move(basePath)),
    m_verifier(verifier),
    m_bodyLimits(bodyLimits)
{
}

// Wraps the handler so that it replies before returning, which lets the route list hold a single
// handler type.
void ApiRouter::add(const QByteArray &method, const QString &pattern, RouteAccess access, ApiHandler handler)
{
    addAsync(method, pattern, std::move(access),
             [handler = std::move(handler)](ApiCall &call, const ApiReply &reply) { reply(handler(call)); });
}

void ApiRouter::addAsync(const QByteArray &method, const QString &pattern, RouteAccess access, ApiAsyncHandler handler)
{
    // Settles the default at registration, because inspectHead dereferences access.body without
    // testing it.
    if (!access.body)
        access.body = access.kind == RouteAccess::Kind::Public ? BodySize::Small : BodySize::Standard;
    m_routes.append(
        {method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(access), std::move(handler)});
}

// Requiring the slash after the base path keeps a base of "/api" from claiming "/apix".
bool ApiRouter::handles(const QByteArray &rawPath) const
{
    return rawPath == m_basePath || rawPath.startsWith(QByteArray(m_basePath + '/'));
}

// Compares candidates by their shape, a list with true for each literal segment. Lists compare
// from the left and true beats false, so for "/pages/outline" the shape {true, true} beats {true,
// false} of "/pages/:name". On equal shapes the route added first stays, since only a greater
// shape replaces it.
const ApiRouter::Route *ApiRouter::match(const QByteArray &method, const QStringList &segments,
                                         QHash<QString, QString> &params, bool &pathMatched) const
{
    const Route *best = nullptr;
    QList<bool> bestShape;
    for (const Route &route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        QList<bool> shape; // true where the route has a literal segment
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const bool literal = !route.segments[i].startsWith(QLatin1Char(':'));
            matches = !literal || route.segments[i] == segments[i];
            shape.append(literal);
        }
        if (!matches)
            continue;
        // Set before the method is compared, so resolve can answer 405 for a known path with
        // another method and 404 for an unknown path.
        pathMatched = true;
        if (route.method != method)
            continue;
        if (!best || shape > bestShape) {
            best = &route;
            bestShape = shape;
        }
    }
    // Parameters are filled in only once the winner is known, so candidates that lost leave
    // nothing behind. mid(1) drops the colon from the name.
    if (best) {
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (best->segments[i].startsWith(QLatin1Char(':')))
                params.insert(best->segments[i].mid(1), segments[i]);
        }
    }
    return best;
}

// Each null return also sets `error`, which handle relies on when it dereferences it.
const ApiRouter::Route *ApiRouter::resolve(const HttpRequest &request, QHash<QString, QString> &params,
                                           std::optional<HttpResponse> &error) const
{
    const QByteArray relative = request.rawPath.mid(m_basePath.size());
    QStringList segments;
    // The path is split before decoding, so an encoded slash cannot create an extra segment:
    // "a%2Fb" stays one segment, decodes to "a/b" and is refused below. Empty parts are skipped,
    // as they are in the registered patterns.
    for (const QByteArray &raw : relative.split('/')) {
        if (raw.isEmpty())
            continue;
        const QString segment = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        if (segment == QLatin1String(".") || segment == QLatin1String("..") || segment.contains(QLatin1Char('/'))
            || segment.contains(QLatin1Char('\\')) || segment.contains(QChar(0))) {
            error = ApiError::badRequest(QStringLiteral("Invalid path segment")).toResponse();
            return nullptr;
        }
        segments.append(segment);
    }
    bool pathMatched = false;
    // HEAD requests use the GET routes, so they need no registration of their own.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    const Route *route = match(method, segments, params, pathMatched);
    if (!route) {
        error = pathMatched
                    ? ApiError{405, QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("Method not allowed"), {}}
                          .toResponse()
                    : ApiError::notFound(QStringLiteral("Route")).toResponse();
    }
    return route;
}

// The bearer token takes precedence, and the cookie is read only when there is none. A missing or
// rejected token gives 401, a valid one without the route's permission 403. SignedIn and Custom
// routes need no more than a valid token here.
Result<AccessIdentity, HttpResponse> ApiRouter::authorize(const Route &route, const HttpRequest &request) const
{
    using R = Result<AccessIdentity, HttpResponse>;
    QString token = request.bearerToken();
    if (token.isEmpty())
        token = request.cookie("xq_access_token");
    if (token.isEmpty())
        return R::failure(ApiError::unauthorized(QStringLiteral("Authentication required")).toResponse());
    Result<AccessIdentity> identity = m_verifier.verifyAccessToken(token);
    if (!identity)
        return R::failure(ApiError::unauthorized(identity.error()).toResponse());
    if (route.access.kind == RouteAccess::Kind::Permission && !identity.value().hasPermission(route.access.permission))
        return R::failure(ApiError::forbidden(route.access.permission).toResponse());
    return identity.takeValue();
}

// With the default limits, a Standard route refuses 3 MiB with 413 before looking at the token,
// checks the token first for 20 KiB, and leaves the check for 10 KiB to handle.
HeadVerdict ApiRouter::inspectHead(const HttpRequest &head, qint64 bodyLength) const
{
    QHash<QString, QString> params;
    std::optional<HttpResponse> error;
    const Route *route = resolve(head, params, error);
    if (!route)
        return {m_bodyLimits.small, {}}; // answered once read, without a handler
    const qint64 limit = m_bodyLimits.bytes(*route->access.body);
    if (bodyLength > limit) {
        return {limit, ApiError{413,
                                QStringLiteral("PAYLOAD_TOO_LARGE"),
                                QStringLiteral("Request body exceeds %1 bytes for this route").arg(limit),
                                {}}
                           .toResponse()};
    }
    // Public routes are left out because they require no token; for them the size limit is the
    // only check made here.
    if (bodyLength > m_bodyLimits.small && route->access.kind != RouteAccess::Kind::Public) {
        if (Result<AccessIdentity, HttpResponse> allowed = authorize(*route, head); !allowed)
            return {0, allowed.error()};
    }
    return {limit, {}, route->access.body == BodySize::Upload};
}

void ApiRouter::handle(const HttpRequest &request, const ApiReply &reply) const
{
    QHash<QString, QString> params;
    std::optional<HttpResponse> error;
    const Route *route = resolve(request, params, error);
    if (!route)
        return reply(std::move(*error));
    ApiCall call{request, std::move(params), std::nullopt};
    // Authorizes every non-public request again, since inspectHead skips the check for small
    // bodies and does not pass on the identity it found.
    if (route->access.kind != RouteAccess::Kind::Public) {
        Result<AccessIdentity, HttpResponse> identity = authorize(*route, request);
        if (!identity)
            return reply(identity.error());
        call.identity = identity.takeValue();
    }
    route->handler(call, reply);
}

} // namespace velmora::server
