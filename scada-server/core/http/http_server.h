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
    qint64 maxBodyBytes = 128 * 1024 * 1024;
    int maxConnections = 1024;
    // A connection with no request in progress is closed after this long.
    qint64 idleTimeoutMs = 120 * 1000;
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

    // Without a clock the monotonic system clock is used and idle connections
    // are swept on a timer; with one, the caller sweeps (tests).
    HttpServer(RequestHandler handler, HttpLimits limits, QObject *parent = nullptr, Clock clock = {});
    ~HttpServer() override;

    Status listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;
    QHostAddress serverAddress() const;

    // Every request whose path is `prefix` or starts with `prefix` + "/" goes to
    // `handler` instead of the REST handler. The handler is not owned and must
    // outlive the server. Example: mountPrefix("/socket.io", &engine).
    void mountPrefix(const QByteArray &prefix, HttpPrefixHandler *handler);

    // Internal: used by HttpConnection.
    HttpPrefixHandler *prefixHandlerFor(const QByteArray &rawPath) const;
    const HttpLimits &limits() const { return m_limits; }
    void dispatch(const HttpRequest &request, HttpResponderPtr responder);
    qint64 nowMs() const { return m_clock(); }

    // Closes connections idle for at least idleTimeoutMs. Requests a handler
    // holds open (long-polling) do not count as idle.
    void closeIdleConnections();

private:
    void acceptPending();

    RequestHandler m_handler;
    HttpLimits m_limits;
    QTcpServer *m_tcpServer;
    QList<QPair<QByteArray, HttpPrefixHandler *>> m_prefixes;
    int m_connections = 0;
    Clock m_clock;
};

} // namespace velmora::server
