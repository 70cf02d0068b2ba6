/*
 * Builds the JSON envelopes that API handlers answer with. Failures start as an ApiError, whose
 * factories pair an HTTP status with an error code, and become a response only in toResponse.
 * Successes go through the apiOk family, which puts the payload under "data". In a success "code"
 * is the number 0, while in a failure it is a string.
 */
#include "scada-server/core/api/api_reply.h"

namespace velmora::server {

ApiError ApiError::badRequest(const QString &message)
{
    return {400, QStringLiteral("BAD_REQUEST"), message, {}};
}

// The message is sent twice, at the top level and inside the single details entry, where the field
// name joins it when one is given.
ApiError ApiError::validation(const QString &message, const QString &field)
{
    QJsonObject detail{{QStringLiteral("message"), message}};
    if (!field.isEmpty())
        detail.insert(QStringLiteral("field"), field);
    return {400, QStringLiteral("VALIDATION_001"), message, QJsonArray{detail}};
}

ApiError ApiError::notFound(const QString &what)
{
    return {404, QStringLiteral("NOT_FOUND_001"), what + QStringLiteral(" not found"), {}};
}

ApiError ApiError::conflict(const QString &message)
{
    return {409, QStringLiteral("CONFLICT"), message, {}};
}

ApiError ApiError::unauthorized(const QString &message)
{
    return {401, QStringLiteral("AUTH_001"), message, {}};
}

// Shares status 401 with unauthorized, so only the code AUTH_003 tells a client that the token has
// expired.
ApiError ApiError::tokenExpired()
{
    return {401, QStringLiteral("AUTH_003"), QStringLiteral("Access token expired"), {}};
}

ApiError ApiError::forbidden(const QString &permission)
{
    return {403,
            QStringLiteral("AUTH_002"),
            QStringLiteral("Insufficient permissions: %1 required").arg(permission),
            {}};
}

ApiError ApiError::storage(const QString &message)
{
    qWarning().noquote() << "[server] storage failure:" << message;
    // The SQL text stays in the log; the client gets a generic message.
    return {500, QStringLiteral("SYS_003"), QStringLiteral("Storage system error"), {}};
}

HttpResponse ApiError::toResponse() const
{
    QJsonObject body{{QStringLiteral("success"), false},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("message"), message}};
    // Clients must expect "details" to be absent, since an empty array is left out.
    if (!details.isEmpty())
        body.insert(QStringLiteral("details"), details);
    return HttpResponse::json(status, body);
}

// `request` is a copy, so filling in the total leaves the caller's pagination unchanged.
HttpResponse respondPaged(const Outcome<QPair<QJsonArray, qint64>> &page, Pagination request)
{
    if (!page)
        return page.error().toResponse();
    request.total = page.value().second;
    return apiPaged(page.value().first, request);
}

QJsonObject Pagination::toJson() const
{
    // Rounds up: 41 entries at 20 per page give (41 + 19) / 20 = 3 pages, and 0 entries give 0.
    // The check on pageSize prevents a division by zero.
    const qint64 pages = pageSize > 0 ? (total + pageSize - 1) / pageSize : 0;
    return {{QStringLiteral("page"), page},
            {QStringLiteral("pageSize"), pageSize},
            {QStringLiteral("total"), total},
            {QStringLiteral("totalPages"), pages}};
}

HttpResponse apiOk(const QJsonValue &data, const QString &message)
{
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                               {QStringLiteral("code"), 0},
                                               {QStringLiteral("data"), data},
                                               {QStringLiteral("message"), message}});
}

HttpResponse apiPaged(const QJsonArray &items, const Pagination &pagination)
{
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                               {QStringLiteral("code"), 0},
                                               {QStringLiteral("data"), items},
                                               {QStringLiteral("message"), QStringLiteral("ok")},
                                               {QStringLiteral("pagination"), pagination.toJson()}});
}

// The text is spliced in unchecked, so it must be exactly one complete JSON value. An empty array
// would leave "data" without a value and break the whole body.
HttpResponse apiOkRaw(const QByteArray &dataJson)
{
    return HttpResponse::bytes(200, R"({"success":true,"code":0,"message":"ok","data":)" + dataJson + '}',
                               "application/json; charset=utf-8");
}

HttpResponse apiCreated(const QJsonValue &data)
{
    HttpResponse r = apiOk(data, QStringLiteral("created"));
    // Only the HTTP status changes; the "code" in the body stays 0.
    r.status = 201;
    return r;
}

} // namespace velmora::server
