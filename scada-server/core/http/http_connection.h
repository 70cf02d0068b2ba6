#pragma once

#include "scada-server/core/http/http_prefix_handler.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QTcpSocket;

namespace velmora::server {

class HttpServer;

// One client connection. Bytes are peeked until a whole request is buffered and
// then consumed exactly, so an upgrade request can be handed over unread.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);
    ~HttpConnection() override;

    void writeResponse(HttpResponder *responder, HttpResponse response);
    bool isOpen() const;
    // No request in progress and no activity after `sinceMs`.
    bool isIdleSince(qint64 sinceMs) const;
    void close();

private:
    enum class Step { NeedMore, Handled, Stop };

    void processInput();
    Step processOne();
    void fail(int status, const QString &message);
    void handOver(const HttpRequest &head, HttpPrefixHandler *handler);

    QTcpSocket *m_socket;
    QPointer<HttpServer> m_server;
    HttpResponderPtr m_pending;
    bool m_closeAfterReply = false;
    bool m_headOnly = false; // a HEAD request: headers without the body
    // A parsed head whose body is still arriving: not parsed again per packet.
    std::optional<HttpRequest> m_head;
    qint64 m_requestBytes = 0;
    qint64 m_lastActivityMs = 0;
};

} // namespace velmora::server
