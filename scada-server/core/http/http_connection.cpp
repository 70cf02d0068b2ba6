#include "scada-server/core/http/http_connection.h"

#include "scada-server/core/http/http_server.h"

#include <QDebug>
#include <QJsonObject>
#include <QTcpSocket>

namespace velmora::server {

HttpResponder::HttpResponder(HttpConnection *connection) : m_connection(connection) {}

HttpResponder::~HttpResponder() = default;

void HttpResponder::send(HttpResponse response)
{
    if (m_answered)
        return;
    m_answered = true;
    if (m_connection)
        m_connection->writeResponse(this, std::move(response));
}

bool HttpResponder::isConnected() const
{
    return m_connection && m_connection->isOpen();
}

void HttpResponder::connectionLost()
{
    if (m_answered)
        return;
    m_connection.clear();
    emit disconnected();
}

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server) :
    QObject(server),
    m_socket(socket),
    m_server(server)
{
    m_socket->setParent(this);
    // A new connection owes its first request head as promptly as any later one.
    m_idleSinceMs = server->nowMs();
    m_deadlineMs = m_idleSinceMs + server->limits().headTimeoutMs;
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::processInput);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::deleteLater);
}

HttpConnection::~HttpConnection()
{
    releaseBody();
    if (m_pending) {
        HttpResponderPtr pending = std::move(m_pending);
        pending->connectionLost();
    }
}

bool HttpConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool HttpConnection::isIdle() const
{
    return !m_handedOver && !m_pending && m_deadlineMs == 0;
}

bool HttpConnection::isLate(qint64 nowMs) const
{
    return !m_handedOver && !m_pending && m_deadlineMs != 0 && nowMs >= m_deadlineMs;
}

void HttpConnection::timeOut()
{
    // A connection that never started a request is closed quietly: an unasked-for
    // reply could be taken as the answer to a request crossing it on the wire.
    if (!m_head && m_socket && m_socket->bytesAvailable() == 0)
        close();
    else
        fail(408, QStringLiteral("The request did not arrive in time"));
}

void HttpConnection::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

void HttpConnection::releaseBody()
{
    if (m_server)
        m_server->releaseBody(m_reservedBody);
    m_reservedBody = 0;
}

void HttpConnection::processInput()
{
    while (!m_pending && m_socket && isOpen() && m_socket->bytesAvailable() > 0) {
        if (processOne() != Step::Handled)
            return;
    }
}

HttpConnection::Step HttpConnection::readHead()
{
    const HttpLimits &limits = m_server->limits();
    if (m_deadlineMs == 0)
        m_deadlineMs = m_server->nowMs() + limits.headTimeoutMs; // not moved by later bytes
    const QByteArray peeked = m_socket->peek(qMin(m_socket->bytesAvailable(), limits.maxHeaderBytes + 4));
    const int headEnd = peeked.indexOf("\r\n\r\n", qMax(qint64(0), m_headScanned - 3));
    const qint64 scanEnd = headEnd < 0 ? peeked.size() : headEnd;
    for (qint64 i = m_headScanned; i < scanEnd; ++i) {
        if (peeked[i] == '\n' && (i == 0 || peeked[i - 1] != '\r')) {
            fail(400, QStringLiteral("Header lines must end with CR LF"));
            return Step::Stop;
        }
    }
    m_headScanned = scanEnd;
    if (headEnd < 0) {
        if (peeked.size() > limits.maxHeaderBytes)
            fail(431, QStringLiteral("Request headers are too large"));
        return Step::NeedMore;
    }
    Result<HttpRequest> parsed = parseRequestHead(peeked.left(headEnd));
    if (!parsed) {
        fail(400, parsed.error());
        return Step::Stop;
    }
    HttpRequest request = parsed.takeValue();
    request.peerAddress = m_socket->peerAddress();
    request.peerPort = m_socket->peerPort();

    if (request.isWebSocketUpgrade()) {
        if (HttpPrefixHandler *handler = m_server->prefixHandlerFor(request.rawPath)) {
            handOver(request, handler);
            return Step::Stop;
        }
    }
    if (request.headers.contains("transfer-encoding")) {
        fail(411, QStringLiteral("Chunked request bodies are not supported; send Content-Length"));
        return Step::Stop;
    }
    qint64 bodyLength = 0;
    if (request.headers.contains("content-length")) {
        bool ok = false;
        bodyLength = request.header("content-length").toLongLong(&ok);
        if (!ok || bodyLength < 0) {
            fail(400, QStringLiteral("Invalid Content-Length"));
            return Step::Stop;
        }
    }
    // Decided before a byte of the body is read: its size, and for large ones who sends it.
    HeadVerdict verdict = m_server->inspectHead(request, bodyLength);
    if (verdict.refusal) {
        refuse(std::move(*verdict.refusal));
        return Step::Stop;
    }
    const qint64 maxBody = qMin(verdict.maxBodyBytes, limits.maxBodyBytes);
    if (bodyLength > maxBody) {
        fail(413, QStringLiteral("Request body exceeds %1 bytes").arg(maxBody));
        return Step::Stop;
    }
    if (!m_server->reserveBody(bodyLength)) {
        fail(503, QStringLiteral("The server is receiving too much at once; try again shortly"));
        return Step::Stop;
    }
    m_reservedBody = bodyLength;
    if (verdict.spool && bodyLength > limits.spoolAboveBytes && !m_server->spoolDirectory().isEmpty()) {
        Result<std::shared_ptr<SpooledBody>> spool = SpooledBody::create(m_server->spoolDirectory());
        if (!spool) {
            qWarning().noquote() << "[http]" << spool.error();
            fail(507, QStringLiteral("The server cannot store the upload"));
            return Step::Stop;
        }
        m_spool = spool.takeValue();
    }
    m_deadlineMs = m_server->nowMs() + limits.headTimeoutMs
                   + bodyLength * 1000 / qMax(qint64(1), limits.minBodyBytesPerSecond);
    m_socket->skip(headEnd + 4);
    m_headScanned = 0;
    m_requestBytes = bodyLength;
    m_head = std::move(request);
    return Step::Handled;
}

HttpConnection::Step HttpConnection::processOne()
{
    if (!m_head) {
        if (const Step read = readHead(); read != Step::Handled)
            return read;
    }
    if (m_spool) {
        if (!spoolArrived())
            return Step::Stop;
        if (m_requestBytes > 0)
            return Step::NeedMore;
    } else if (m_socket->bytesAvailable() < m_requestBytes) {
        return Step::NeedMore;
    }
    HttpRequest request = std::move(*m_head);
    m_head.reset();
    m_deadlineMs = 0;
    if (m_spool)
        request.bodyFile = std::move(m_spool);
    else
        request.body = m_socket->read(m_requestBytes);
    m_closeAfterReply = request.header("connection").toLower().contains("close");
    m_headOnly = request.method == "HEAD";

    m_pending = std::make_shared<HttpResponder>(this);
    HttpResponderPtr responder = m_pending;
    m_server->dispatch(request, responder);
    return m_pending ? Step::Stop : Step::Handled;
}

bool HttpConnection::spoolArrived()
{
    constexpr qint64 CHUNK = 1024 * 1024;
    bool written = true;
    while (written && m_requestBytes > 0 && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(qMin(m_requestBytes, CHUNK));
        written = m_spool->append(chunk);
        m_requestBytes -= chunk.size();
    }
    if (written && m_requestBytes == 0)
        written = m_spool->finish();
    if (written)
        return true;
    qWarning().noquote() << "[http] cannot write an upload to" << m_spool->path();
    m_spool.reset();
    m_head.reset();
    fail(507, QStringLiteral("The server cannot store the upload"));
    return false;
}

void HttpConnection::writeResponse(HttpResponder *responder, HttpResponse response)
{
    if (!m_pending || m_pending.get() != responder || !isOpen())
        return;
    HttpResponderPtr keepAlive = std::move(m_pending);
    releaseBody();
    m_idleSinceMs = m_server->nowMs();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += m_closeAfterReply ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!m_headOnly)
        out += response.body;
    m_socket->write(out);
    if (m_closeAfterReply) {
        m_socket->disconnectFromHost();
        return;
    }
    // Handle a request that arrived while this one was pending, outside this call stack.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
}

void HttpConnection::fail(int status, const QString &message)
{
    refuse(HttpResponse::json(status, QJsonObject{{QStringLiteral("success"), false},
                                                  {QStringLiteral("code"), QStringLiteral("BAD_REQUEST")},
                                                  {QStringLiteral("message"), message}}));
}

void HttpConnection::refuse(HttpResponse response)
{
    m_closeAfterReply = true;
    m_headOnly = false;
    m_deadlineMs = 0;
    m_pending = std::make_shared<HttpResponder>(this);
    HttpResponderPtr responder = m_pending;
    responder->send(std::move(response));
}

void HttpConnection::handOver(const HttpRequest &head, HttpPrefixHandler *handler)
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    m_handedOver = true;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    // Counted until the upgraded socket closes or is deleted, whoever owns it then.
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, &QObject::deleteLater);
    handler->takeOverUpgrade(head, socket);
}

} // namespace velmora::server
