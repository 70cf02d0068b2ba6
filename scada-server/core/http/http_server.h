#pragma once

#include "core/base/result.h"
#include "scada-server/core/http/http_prefix_handler.h"

#include <QHostAddress>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace velmora::server {

struct HttpLimits
{
    qint64 maxHeaderBytes = 64 * 1024;
    // The cap above every route's own (see HttpServer::setHeadInspector).
    qint64 maxBodyBytes = 128 * 1024 * 1024;
    int maxConnections = 1024;
    // A connection with no request in progress is closed after this long.
    qint64 idleTimeoutMs = 120 * 1000;
    // Upgraded (WebSocket) connections count here too.
    int maxConnectionsPerAddress = 64;
    // Beyond this many idle keep-alive connections the longest idle ones are closed.
    int maxIdleConnections = 256;
    // A whole request head must arrive within this time, however slowly it trickles.
    qint64 headTimeoutMs = 10 * 1000;
    // The body's deadline grows with its length at this rate.
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // Bodies being received, summed over all connections.
    qint64 maxBufferedBodyBytes = 128 * 1024 * 1024;
    // Upload bodies larger than this go to a file while they arrive (see setSpoolDirectory).
    qint64 spoolAboveBytes = 256 * 1024;
};

// A small HTTP/1.1 server: keep-alive, Content-Length bodies (no chunked
// uploads), one request at a time per connection, deferred replies, and path
// prefixes handed to other components (including WebSocket take-over).
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using RequestHandler = std::function<void(const HttpRequest &, HttpResponderPtr)>;
    using Clock = std::function<qint64()>; // monotonic milliseconds
    using HeadInspector = std::function<HeadVerdict(const HttpRequest &head, qint64 bodyLength)>;

    // Without a clock the monotonic system clock is used and connections are
    // swept on a timer; with one, the caller sweeps (tests).
    HttpServer(RequestHandler handler, HttpLimits limits, QObject *parent = nullptr, Clock clock = {});
    ~HttpServer() override;

    Status listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;
    QHostAddress serverAddress() const;

    // Every request whose path is `prefix` or starts with `prefix` + "/" goes to
    // `handler` instead of the REST handler. The handler is not owned and must
    // outlive the server. Example: mountPrefix("/socket.io", &engine).
    void mountPrefix(const QByteArray &prefix, HttpPrefixHandler *handler);
    // Decides the body cap (or an early refusal) of requests outside mounted
    // prefixes. Without one, every such request may bring maxBodyBytes.
    void setHeadInspector(HeadInspector inspector) { m_inspector = std::move(inspector); }
    // Where large upload bodies are written while they arrive; without one they stay in memory.
    void setSpoolDirectory(const QString &directory) { m_spoolDirectory = directory; }
    const QString &spoolDirectory() const { return m_spoolDirectory; }

    // Internal: used by HttpConnection.
    HttpPrefixHandler *prefixHandlerFor(const QByteArray &rawPath) const;
    const HttpLimits &limits() const { return m_limits; }
    void dispatch(const HttpRequest &request, HttpResponderPtr responder);
    HeadVerdict inspectHead(const HttpRequest &head, qint64 bodyLength) const;
    qint64 nowMs() const { return m_clock(); }
    // Claims room for a body about to be received; false when the budget is spent.
    bool reserveBody(qint64 bytes);
    void releaseBody(qint64 bytes) { m_bufferedBody -= bytes; }

    // Closes requests past their deadline, connections idle for idleTimeoutMs
    // and the longest idle ones beyond maxIdleConnections. Requests a handler
    // holds open (long-polling) are neither late nor idle.
    void sweep();

private:
    void acceptPending();
    bool evictLongestIdle();

    RequestHandler m_handler;
    HttpLimits m_limits;
    QTcpServer *m_tcpServer;
    QList<QPair<QByteArray, HttpPrefixHandler *>> m_prefixes;
    int m_connections = 0;
    QHash<QString, int> m_perAddress;
    qint64 m_bufferedBody = 0;
    HeadInspector m_inspector;
    QString m_spoolDirectory;
    Clock m_clock;
};

} // namespace velmora::server
