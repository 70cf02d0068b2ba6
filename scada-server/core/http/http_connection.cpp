#include "scada-server/core/http/http_connection.h"

#include "scada-server/core/http/http_server.h"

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
    m_lastActivityMs = server->nowMs();
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_lastActivityMs = m_server->nowMs();
        processInput();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::deleteLater);
}

HttpConnection::~HttpConnection()
{
    if (m_pending) {
        HttpResponderPtr pending = std::move(m_pending);
        pending->connectionLost();
    }
}

bool HttpConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool HttpConnection::isIdleSince(qint64 sinceMs) const
{
    return !m_pending && m_lastActivityMs <= sinceMs;
}

void HttpConnection::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

void HttpConnection::processInput()
{
    while (!m_pending && m_socket && isOpen()) {
        if (processOne() != Step::Handled)
            return;
    }
}

HttpConnection::Step HttpConnection::processOne()
{
    const HttpLimits &limits = m_server->limits();
    if (!m_head) {
        const QByteArray peeked = m_socket->peek(qMin(m_socket->bytesAvailable(), limits.maxHeaderBytes + 4));
        const int headEnd = peeked.indexOf("\r\n\r\n");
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
        if (bodyLength > limits.maxBodyBytes) {
            fail(413, QStringLiteral("Request body exceeds %1 bytes").arg(limits.maxBodyBytes));
            return Step::Stop;
        }
        m_socket->skip(headEnd + 4);
        m_requestBytes = bodyLength;
        m_head = std::move(request);
    }
    if (m_socket->bytesAvailable() < m_requestBytes)
        return Step::NeedMore;
    HttpRequest request = std::move(*m_head);
    m_head.reset();
    request.body = m_socket->read(m_requestBytes);
    m_closeAfterReply = request.header("connection").toLower().contains("close");
    m_headOnly = request.method == "HEAD";

    m_pending = std::make_shared<HttpResponder>(this);
    HttpResponderPtr responder = m_pending;
    m_server->dispatch(request, responder);
    return m_pending ? Step::Stop : Step::Handled;
}

void HttpConnection::writeResponse(HttpResponder *responder, HttpResponse response)
{
    if (!m_pending || m_pending.get() != responder || !isOpen())
        return;
    HttpResponderPtr keepAlive = std::move(m_pending);
    m_lastActivityMs = m_server->nowMs();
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
    m_closeAfterReply = true;
    m_headOnly = false;
    m_pending = std::make_shared<HttpResponder>(this);
    const QJsonObject body{{QStringLiteral("success"), false},
                           {QStringLiteral("code"), QStringLiteral("BAD_REQUEST")},
                           {QStringLiteral("message"), message}};
    HttpResponderPtr responder = m_pending;
    responder->send(HttpResponse::json(status, body));
}

void HttpConnection::handOver(const HttpRequest &head, HttpPrefixHandler *handler)
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    deleteLater();
    handler->takeOverUpgrade(head, socket);
}

} // namespace velmora::server
