#include "scada-server/core/http/http_server.h"

#include "scada-server/core/http/http_connection.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>

namespace velmora::server {

HttpServer::HttpServer(RequestHandler handler, HttpLimits limits, QObject *parent, Clock clock) :
    QObject(parent),
    m_handler(std::move(handler)),
    m_limits(limits),
    m_tcpServer(new QTcpServer(this)),
    m_clock(std::move(clock))
{
    connect(m_tcpServer, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
    if (!m_clock) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        m_clock = [elapsed] { return elapsed->elapsed(); };
        auto *sweep = new QTimer(this);
        connect(sweep, &QTimer::timeout, this, &HttpServer::closeIdleConnections);
        sweep->start(int(qBound(qint64(1000), m_limits.idleTimeoutMs / 4, qint64(60000))));
    }
}

void HttpServer::closeIdleConnections()
{
    const qint64 now = m_clock();
    const QList<HttpConnection *> connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections) {
        if (connection->isIdleSince(now - m_limits.idleTimeoutMs))
            connection->close();
    }
}

HttpServer::~HttpServer() = default;

Status HttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_tcpServer->listen(address, port))
        return Status::failure(QStringLiteral("cannot listen on %1:%2: %3")
                                   .arg(address.toString())
                                   .arg(port)
                                   .arg(m_tcpServer->errorString()));
    return {};
}

quint16 HttpServer::serverPort() const
{
    return m_tcpServer->serverPort();
}

QHostAddress HttpServer::serverAddress() const
{
    return m_tcpServer->serverAddress();
}

void HttpServer::mountPrefix(const QByteArray &prefix, HttpPrefixHandler *handler)
{
    m_prefixes.append({prefix, handler});
}

HttpPrefixHandler *HttpServer::prefixHandlerFor(const QByteArray &rawPath) const
{
    for (const auto &[prefix, handler] : m_prefixes) {
        if (rawPath == prefix || rawPath.startsWith(QByteArray(prefix + '/')))
            return handler;
    }
    return nullptr;
}

void HttpServer::dispatch(const HttpRequest &request, HttpResponderPtr responder)
{
    if (HttpPrefixHandler *handler = prefixHandlerFor(request.rawPath))
        handler->handleRequest(request, std::move(responder));
    else
        m_handler(request, std::move(responder));
}

void HttpServer::acceptPending()
{
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        if (m_connections >= m_limits.maxConnections) {
            // Refuse politely instead of letting buffers grow without bound.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        ++m_connections;
        auto *connection = new HttpConnection(socket, this);
        connect(connection, &QObject::destroyed, this, [this] { --m_connections; });
    }
}

} // namespace velmora::server
