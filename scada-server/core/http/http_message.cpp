#include "scada-server/core/http/http_message.h"

#include "scada-server/core/http/spooled_body.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

namespace velmora::server {

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    static const QByteArray scheme("bearer ");
    if (value.size() <= scheme.size() || value.left(scheme.size()).toLower() != scheme)
        return {};
    return QString::fromLatin1(value.mid(scheme.size()).trimmed());
}

QString HttpRequest::cookie(const QByteArray &name) const
{
    const QList<QByteArray> parts = header("cookie").split(';');
    for (const QByteArray &part : parts) {
        const int eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed() == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.mid(eq + 1).trimmed()));
    }
    return {};
}

bool HttpRequest::isWebSocketUpgrade() const
{
    const QList<QByteArray> tokens = header("connection").toLower().split(',');
    bool upgrade = false;
    for (const QByteArray &t : tokens)
        upgrade = upgrade || t.trimmed() == "upgrade";
    return upgrade && header("upgrade").trimmed().toLower() == "websocket";
}

Result<QByteArray> HttpRequest::content() const
{
    return bodyFile ? bodyFile->read() : Result<QByteArray>(body);
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

HttpResponse HttpResponse::json(int status, const QJsonValue &body)
{
    QByteArray bytes;
    if (body.isObject())
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return HttpResponse::bytes(status, bytes, "application/json; charset=utf-8");
}

HttpResponse HttpResponse::bytes(int status, QByteArray body, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.setHeader("Content-Type", contentType);
    return r;
}

HttpResponse HttpResponse::text(int status, const QString &text)
{
    return bytes(status, text.toUtf8(), "text/plain; charset=utf-8");
}

QString clientAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 507:
        return "Insufficient Storage";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

Result<HttpRequest> parseRequestHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return Result<HttpRequest>::failure(QStringLiteral("empty request"));
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return Result<HttpRequest>::failure(QStringLiteral("malformed request line"));
    static const QList<QByteArray> methods{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    HttpRequest request;
    request.method = requestLine[0];
    if (!methods.contains(request.method))
        return Result<HttpRequest>::failure(QStringLiteral("unsupported method"));
    if (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0")
        return Result<HttpRequest>::failure(QStringLiteral("unsupported HTTP version"));
    request.rawTarget = requestLine[1];
    if (!request.rawTarget.startsWith('/') || request.rawTarget.contains('\0'))
        return Result<HttpRequest>::failure(QStringLiteral("request target must be an absolute path"));
    const int q = request.rawTarget.indexOf('?');
    request.rawPath = q < 0 ? request.rawTarget : request.rawTarget.left(q);
    if (q >= 0) {
        // '+' means space in form-encoded queries; QUrlQuery leaves it alone.
        QByteArray query = request.rawTarget.mid(q + 1);
        query.replace('+', "%20");
        request.query.setQuery(QString::fromUtf8(query));
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return Result<HttpRequest>::failure(QStringLiteral("malformed header line"));
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (request.headers.contains(name))
            request.headers[name] += ", " + value;
        else
            request.headers.insert(name, value);
    }
    if (requestLine[2] == "HTTP/1.0" && !request.headers.contains("connection"))
        request.headers.insert("connection", "close");
    return request;
}

} // namespace velmora::server
