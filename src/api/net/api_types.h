#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace velmora {

// One part of a multipart form body; a file part carries a file name.
struct FormPart
{
    QString name;
    QByteArray data;
    QString fileName;    // empty for a plain text field
    QString contentType; // empty lets the transport pick
};

enum class BodyKind { None, Json, Empty, Multipart };
enum class ReplyKind { Json, Text, Binary };

// Per-request switches read by the session pipeline.
struct RequestOptions
{
    bool noRetry = false;      // never park; fail at once on a network error
    bool silent = false;       // no message box for 4xx/5xx
    bool retried = false;      // set by the refresh logic on a re-sent request
    bool replaying = false;    // set by the offline queue on a replay
    bool controlWrite = false; // a write to a device: never parked, never replayed
};

struct ApiRequest
{
    QString method = QStringLiteral("GET");
    QString path; // relative to the client base, or "/api/..." or an absolute address
    QList<QPair<QString, QString>> query;
    BodyKind bodyKind = BodyKind::None;
    QJsonValue json;
    QList<FormPart> parts;
    QList<QPair<QByteArray, QByteArray>> headers;
    ReplyKind replyKind = ReplyKind::Json;
    int timeoutMs = 15000; // 0: no time-out (long exports and imports)
    RequestOptions options;

    bool isWrite() const;
    QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct ApiResponse
{
    int status = 0;
    QJsonValue body; // parsed JSON (ReplyKind::Json) or the text (Text)
    QByteArray raw;
};

// Why a request failed, in transport terms, before any classification.
enum class TransportFailure {
    None,             // an HTTP reply arrived (see status)
    NotReached,       // connection refused, host not found: the server never saw it
    DroppedAfterSend, // the connection broke after the request went out
    TimedOut,
    Cancelled,
    Other,
};

struct ApiError
{
    int status = 0;
    TransportFailure transport = TransportFailure::None;
    QString code;    // server error code, or a client code such as "QUEUE_FULL"
    QString message; // technical message (never contains tokens)
    QJsonValue body;
    bool handled = false; // already shown to the user once
    ApiRequest request;

    static ApiError client(const QString &code, const ApiRequest &request = {});
};

// The settled value of one call.
struct ApiOutcome
{
    bool ok = false;
    ApiResponse response;
    ApiError error;

    static ApiOutcome success(ApiResponse response);
    static ApiOutcome failure(ApiError error);
};

} // namespace velmora
