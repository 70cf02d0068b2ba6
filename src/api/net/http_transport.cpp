/*
 * Sends an ApiRequest through Qt's network stack and turns the finished reply into a settled
 * ApiCall. The call is returned at once; the reply's finished signal later leads to the code that
 * reads status and body and settles it, as success for 2xx and as failure otherwise. Timeout and
 * cancellation both work by aborting the reply, so they arrive through that same signal, and a
 * flag shared by the timer and the finished handler tells them apart.
 */
#include "api/net/http_transport.h"

#include "core/base/clock.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace velmora {

namespace {

// The caller takes ownership and must keep the object alive until the reply is done, because Qt
// reads the parts while it uploads.
QHttpMultiPart *buildMultipart(const QList<FormPart> &parts)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart &p : parts) {
        QHttpPart part;
        // Quotes in names would break the header; form names are ours, file names may come from data.
        QString fileName = p.fileName;
        // Characters are replaced one for one, so a"b.csv is sent as a_b.csv.
        fileName.replace(u'"', u'_').replace(u'\r', u'_').replace(u'\n', u'_');
        QByteArray disposition = "form-data; name=\"" + p.name.toUtf8() + '"';
        if (!p.fileName.isEmpty())
            disposition += "; filename=\"" + fileName.toUtf8() + '"';
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        // A plain field without a content type gets no type header, while a file part without one
        // is labelled as raw bytes.
        if (!p.contentType.isEmpty())
            part.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
        else if (!p.fileName.isEmpty())
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(p.data);
        multi->append(part);
    }
    return multi;
}

} // namespace

// finish asks for this only when no HTTP status arrived. The line between NotReached and
// DroppedAfterSend matters for writes: classifyFailure may park the first for replay but reports
// the second.
TransportFailure classifyTransportError(int networkError)
{
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return TransportFailure::NotReached;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
        // The request may have been read before the connection broke.
        return TransportFailure::DroppedAfterSend;
    case QNetworkReply::TimeoutError:
        return TransportFailure::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return TransportFailure::Cancelled;
    // Other errors, such as a failed TLS handshake, neither mark the server offline nor park the
    // request in classifyFailure.
    default:
        return TransportFailure::Other;
    }
}

HttpTransport::HttpTransport(QNetworkAccessManager *network, Clock &clock, QObject *parent) :
    QObject(parent),
    m_network(network),
    m_clock(clock)
{
}

ApiCallPtr HttpTransport::send(const QUrl &url, const ApiRequest &request)
{
    auto call = ApiCall::create();
    QNetworkRequest nr(url);
    // Qt 6 follows redirects by default. With the manual policy a 302 comes back as it is, and
    // finish settles it as a failure.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &h : request.headers)
        nr.setRawHeader(h.first, h.second);

    QNetworkReply *reply = nullptr;
    const QByteArray method = request.method.toUpper().toLatin1();
    switch (request.bodyKind) {
    case BodyKind::Multipart: {
        // The transport writes the boundary; a preset content type would hide it.
        nr.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        QHttpMultiPart *multi = buildMultipart(request.parts);
        reply = m_network->sendCustomRequest(nr, method, multi);
        // The reply becomes the owner, so the parts outlive the upload and are freed together with
        // the reply.
        multi->setParent(reply);
        break;
    }
    case BodyKind::Json:
    case BodyKind::Empty: {
        // A content type that came in through request.headers is kept.
        if (nr.header(QNetworkRequest::ContentTypeHeader).isNull())
            nr.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Empty sends no bytes but still carries the JSON content type, and a Json request whose
        // value is null is sent as {}.
        const QByteArray body = request.bodyKind == BodyKind::Empty
                                    ? QByteArray()
                                    : (request.json.isObject()
                                           ? QJsonDocument(request.json.toObject()).toJson(QJsonDocument::Compact)
                                       : request.json.isArray()
                                           ? QJsonDocument(request.json.toArray()).toJson(QJsonDocument::Compact)
                                           : QByteArray("{}"));
        reply = m_network->sendCustomRequest(nr, method, body);
        break;
    }
    case BodyKind::None:
        reply = m_network->sendCustomRequest(nr, method);
        break;
    }

    // The canceller can outlive the reply, which is deleted after finish. The pointer then reads
    // as null and a late cancel does nothing.
    QPointer<QNetworkReply> guard(reply);
    Clock::TimerId timer = 0;
    auto timedOut = std::make_shared<bool>(false);
    // With a timeout of 0 no timer is started; the id stays 0 and the finished handler has nothing
    // to cancel.
    if (request.timeoutMs > 0) {
        timer = m_clock.schedule(request.timeoutMs, reply, [guard, timedOut] {
            // The flag must be set before abort, because abort emits finished right away and the
            // handler reads the flag there.
            if (guard) {
                *timedOut = true;
                guard->abort();
            }
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, request, call, timer, timedOut] {
        if (timer)
            m_clock.cancel(timer);
        finish(reply, request, call, *timedOut);
    });
    // The flag stays false on this path, so the aborted reply is classified by its error code and
    // ends as Cancelled.
    call->setCanceller([guard] {
        if (guard)
            guard->abort();
    });
    return call;
}

void HttpTransport::finish(QNetworkReply *reply, const ApiRequest &request, const ApiCallPtr &call, bool timedOut)
{
    // This runs inside the reply's own finished signal, so the deletion has to wait for the event
    // loop; the reads below are still valid.
    reply->deleteLater();
    // A missing attribute converts to 0, which stands for "no HTTP status received" from here on.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is already closed and cannot be read.
    const QByteArray raw = reply->isOpen() ? reply->readAll() : QByteArray();
    QJsonValue body;
    if (request.replyKind == ReplyKind::Text) {
        body = QString::fromUtf8(raw);
    } else if (!raw.isEmpty()) {
        QJsonParseError perr{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &perr);
        // A bare scalar ("true", "3") is valid JSON too; read it through an array.
        const QJsonDocument scalar = perr.error == QJsonParseError::NoError
                                         ? QJsonDocument()
                                         : QJsonDocument::fromJson('[' + raw + ']', &perr);
        // Wrapping in brackets can make invalid input parse: 1,2 becomes a list of two, hence the
        // check for exactly one element. What is not JSON is kept as text, except for Binary,
        // where body stays null and the bytes travel in raw.
        if (doc.isObject() || doc.isArray())
            body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        else if (perr.error == QJsonParseError::NoError && scalar.array().size() == 1)
            body = scalar.array().first();
        else if (request.replyKind != ReplyKind::Binary)
            body = QString::fromUtf8(raw);
    }

    if (status >= 200 && status < 300) {
        call->settle(ApiOutcome::success({status, body, raw}));
        return;
    }

    ApiError e;
    e.request = request;
    e.status = status;
    e.body = body;
    if (status > 0) {
        e.transport = TransportFailure::None;
        e.message = QStringLiteral("Request failed with status code %1").arg(status);
        if (body.isObject())
            e.code = body.toObject().value(u"code").toString();
    } else if (timedOut) {
        // The abort itself reports OperationCanceledError, which classifyTransportError would map
        // to Cancelled, so the flag is consulted first.
        e.transport = TransportFailure::TimedOut;
        e.code = QStringLiteral("ECONNABORTED");
        e.message = QStringLiteral("timeout of %1ms exceeded").arg(request.timeoutMs);
    } else {
        e.transport = classifyTransportError(reply->error());
        e.code = e.transport == TransportFailure::NotReached ? QStringLiteral("ERR_NETWORK") : QString();
        e.message = QStringLiteral("Network Error");
    }
    call->settle(ApiOutcome::failure(e));
}

} // namespace velmora
