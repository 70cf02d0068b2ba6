/*
 * Accepts TCP connections within a total and a per-address cap, and routes each request either to
 * a handler mounted on its path prefix or to the general one. acceptPending wraps a socket in an
 * HttpConnection, which is found again as a direct child of the server; sweep and evictLongestIdle
 * walk those children to close late or idle ones. inspectHead and dispatch share one prefix
 * lookup, so the verdict on a head and the handling of its request come from the same component.
 */
#include "scada-server/core/http/http_server.h"

#include "scada-server/core/http/http_connection.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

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
        connect(sweep, &QTimer::timeout, this, &HttpServer::sweep);
        // A quarter of the head timeout, kept between 250 and 1000 ms: the default 10000 gives
        // 2500 and so runs every 1000 ms, while 800 would give 200 and run every 250 ms.
        sweep->start(int(qBound(qint64(250), m_limits.headTimeoutMs / 4, qint64(1000))));
    }
}

void HttpServer::sweep()
{
    const qint64 now = m_clock();
    QList<HttpConnection *> idle;
    const QList<HttpConnection *> connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections) {
        if (connection->isLate(now))
            connection->timeOut();
        else if (connection->isIdle() && connection->idleSinceMs() <= now - m_limits.idleTimeoutMs)
            connection->close();
        else if (connection->isIdle())
            idle.append(connection);
    }
    if (idle.size() <= m_limits.maxIdleConnections)
        return;
    std::sort(idle.begin(), idle.end(),
              [](HttpConnection *a, HttpConnection *b) { return a->idleSinceMs() < b->idleSinceMs(); });
    // The list is sorted oldest first, so with 260 idle connections and a cap of 256 the loop
    // closes the four that have waited longest.
    for (qsizetype i = 0; i < idle.size() - m_limits.maxIdleConnections; ++i)
        idle[i]->close();
}

bool HttpServer::evictLongestIdle()
{
    HttpConnection *longest = nullptr;
    const QList<HttpConnection *> connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections) {
        if (connection->isIdle() && (!longest || connection->idleSinceMs() < longest->idleSinceMs()))
            longest = connection;
    }
    if (!longest)
        return false;
    longest->close();
    return true;
}

HttpServer::~HttpServer() = default;

Status HttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Clients refused at a full backlog retry only after a second; let the cap, not the backlog, say no.
    m_tcpServer->setListenBacklogSize(m_limits.maxConnections);
    // Port 0 lets the system choose a port, which serverPort then reports.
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
    // The first match in mounting order wins, so a longer prefix must be mounted before a shorter
    // one that covers it. The added slash makes "/api" match "/api/x" but not "/apix".
    for (const auto &[prefix, handler] : m_prefixes) {
        if (rawPath == prefix || rawPath.startsWith(QByteArray(prefix + '/')))
            return handler;
    }
    return nullptr;
}

HeadVerdict HttpServer::inspectHead(const HttpRequest &head, qint64 bodyLength) const
{
    if (HttpPrefixHandler *handler = prefixHandlerFor(head.rawPath))
        return handler->inspectHead(head, bodyLength);
    return m_inspector ? m_inspector(head, bodyLength) : HeadVerdict{m_limits.maxBodyBytes, {}};
}

bool HttpServer::reserveBody(qint64 bytes)
{
    // An empty body passes even when the budget is spent. With a 128 MiB budget and 100 MiB
    // claimed, 20 MiB more fits and 30 MiB is refused; a refusal claims nothing, so only a true
    // result may be matched by releaseBody.
    if (bytes > 0 && m_bufferedBody + bytes > m_limits.maxBufferedBodyBytes)
        return false;
    m_bufferedBody += bytes;
    return true;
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
    // One newConnection signal can stand for several waiting sockets, so the queue is drained
    // here.
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        const QString address = clientAddress(socket->peerAddress());
        // A closed idle connection makes room; one address never takes more than its share.
        const bool allowed = m_perAddress.value(address) < m_limits.maxConnectionsPerAddress
                             && (m_connections < m_limits.maxConnections || evictLongestIdle());
        if (!allowed) {
            // Refuse politely instead of letting buffers grow without bound.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        ++m_connections;
        ++m_perAddress[address];
        // Live values go out in small frames; waiting for an ACK before each one adds ~40 ms.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *connection = new HttpConnection(socket, this);
        // The counts fall when the connection object is destroyed, by which time its socket may be
        // gone; the address is therefore captured by value. Entries that reach zero are removed so
        // that the hash holds just the addresses now connected.
        connect(connection, &QObject::destroyed, this, [this, address] {
            --m_connections;
            if (--m_perAddress[address] <= 0)
                m_perAddress.remove(address);
        });
    }
}

} // namespace velmora::server
