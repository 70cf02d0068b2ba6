#pragma once

#include "core/base/result.h"
#include "scada-server/core/http/http_message.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace velmora::server {

// A failure as the client sees it: status, error code, message, optional details.
struct ApiError
{
    int status = 500;
    QString code;
    QString message;
    QJsonArray details;

    static ApiError badRequest(const QString &message);
    static ApiError validation(const QString &message, const QString &field = {});
    static ApiError notFound(const QString &what);
    static ApiError conflict(const QString &message);
    static ApiError unauthorized(const QString &message);
    static ApiError tokenExpired();
    static ApiError forbidden(const QString &permission);
    static ApiError storage(const QString &message);

    HttpResponse toResponse() const;
};

// A value or an ApiError.
template<typename T>
using Outcome = Result<T, ApiError>;

struct Pagination
{
    int page = 1;
    int pageSize = 20;
    qint64 total = 0;
    QJsonObject toJson() const;
};

// The success envelope {success, code, data, message[, pagination]}.
HttpResponse apiOk(const QJsonValue &data = QJsonValue(), const QString &message = QStringLiteral("ok"));
HttpResponse apiPaged(const QJsonArray &items, const Pagination &pagination);
HttpResponse apiCreated(const QJsonValue &data);
// The envelope around `dataJson`, JSON text that is already valid (stored records),
// so large records are not parsed and written again.
HttpResponse apiOkRaw(const QByteArray &dataJson);

// A page of a list with the total it was cut from, as apiPaged answers it.
HttpResponse respondPaged(const Outcome<QPair<QJsonArray, qint64>> &page, Pagination request);

template<typename T>
HttpResponse respond(const Outcome<T> &outcome)
{
    return outcome ? apiOk(QJsonValue(outcome.value())) : outcome.error().toResponse();
}

} // namespace velmora::server
