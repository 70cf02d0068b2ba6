#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace velmora::server {

class SpooledBody;

// One parsed HTTP/1.1 request. Header names are lower-cased; the path is
// percent-decoded per segment only by the router, so "%2F" stays visible here.
struct HttpRequest
{
    QByteArray method;    // "GET", "POST", ...
    QByteArray rawTarget; // request target exactly as sent ("/api/v1/x?y=1")
    QByteArray rawPath;   // target without the query, still percent-encoded
    QUrlQuery query;      // decoded query parameters
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;                             // empty when the body was spooled to disk
    std::shared_ptr<const SpooledBody> bodyFile; // a large upload; removed with the last copy of the request
    QHostAddress peerAddress;
    quint16 peerPort = 0;

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    // The credential of "Authorization: Bearer <token>", or empty.
    QString bearerToken() const;
    // Value of one cookie from the "Cookie" header, or empty.
    QString cookie(const QByteArray &name) const;
    bool isWebSocketUpgrade() const;
    // The body, from memory or read from its spool file (any thread; fails on a read error).
    Result<QByteArray> content() const;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    void setHeader(const QByteArray &name, const QByteArray &value);
    static HttpResponse json(int status, const QJsonValue &body);
    static HttpResponse bytes(int status, QByteArray body, const QByteArray &contentType);
    static HttpResponse text(int status, const QString &text);
};

QByteArray reasonPhrase(int status);

// One spelling per client address: an IPv4 client seen through a dual-stack socket is the IPv4 address.
QString clientAddress(const QHostAddress &address);

// What the server reads after a request head: at most `maxBodyBytes` of body,
// or nothing when `refusal` is set (it is sent at once and the connection closed).
struct HeadVerdict
{
    qint64 maxBodyBytes = 0;
    std::optional<HttpResponse> refusal;
    // An upload: a body above HttpLimits::spoolAboveBytes goes to disk while it arrives.
    bool spool = false;
};

// Parses the request line and headers (without the blank line). Fails on a
// malformed line, an unsupported method or version, or a non-origin target.
Result<HttpRequest> parseRequestHead(const QByteArray &head);

} // namespace velmora::server
