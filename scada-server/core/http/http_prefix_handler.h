#pragma once

#include "scada-server/core/http/http_message.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QTcpSocket;

namespace velmora::server {

class HttpConnection;

// The one pending reply of a request. A handler may keep it and answer later
// (long-polling); the connection reads no further request until it is answered.
// Answering twice, or after the peer went away, does nothing.
class HttpResponder : public QObject
{
    Q_OBJECT
public:
    explicit HttpResponder(HttpConnection *connection);
    ~HttpResponder() override;

    void send(HttpResponse response);
    bool isAnswered() const { return m_answered; }
    // False once the peer closed the connection or the server stopped.
    bool isConnected() const;

signals:
    // The peer went away before the reply was sent.
    void disconnected();

private:
    friend class HttpConnection;
    void connectionLost();

    QPointer<HttpConnection> m_connection;
    bool m_answered = false;
};

using HttpResponderPtr = std::shared_ptr<HttpResponder>;

// A component that owns every request under a path prefix (e.g. "/socket.io").
// Mounted with HttpServer::mountPrefix(); runs on the server's thread.
class HttpPrefixHandler
{
public:
    virtual ~HttpPrefixHandler() = default;

    // A complete request (body read, size-capped). Answer through the responder,
    // now or later.
    virtual void handleRequest(const HttpRequest &request, HttpResponderPtr responder) = 0;

    // A request with "Connection: Upgrade" / "Upgrade: websocket". The socket is
    // detached from the HTTP server (no parent, no connections left) and every byte
    // of this request, handshake included, is still unread in it, so it can go
    // straight to QWebSocketServer::handleConnection(). The handler owns the socket
    // from now on. `request` is the parsed head, for checking path and query first.
    virtual void takeOverUpgrade(const HttpRequest &request, QTcpSocket *socket) = 0;

    // Decides from the head how much body a request may bring.
    virtual HeadVerdict inspectHead(const HttpRequest &, qint64) const { return {DEFAULT_MAX_BODY_BYTES, {}}; }

    static constexpr qint64 DEFAULT_MAX_BODY_BYTES = 1024 * 1024;
};

} // namespace velmora::server
