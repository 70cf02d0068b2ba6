#pragma once

#include "scada-server/core/http/http_prefix_handler.h"
#include "scada-server/core/http/spooled_body.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QTcpSocket;

namespace velmora::server {

class HttpServer;

// One client connection. Bytes are peeked until a whole request is buffered and
// then consumed exactly, so an upgrade request can be handed over unread. After
// a hand-over it lives on, empty, until the upgraded socket goes, so that the
// server's connection caps still count it.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);
    ~HttpConnection() override;

    void writeResponse(HttpResponder *responder, HttpResponse response);
    bool isOpen() const;
    // A keep-alive connection waiting for its next request.
    bool isIdle() const;
    qint64 idleSinceMs() const { return m_idleSinceMs; }
    // A request (head, or body after it) that missed its deadline.
    bool isLate(qint64 nowMs) const;
    void timeOut();
    void close();

private:
    enum class Step { NeedMore, Handled, Stop };

    void processInput();
    Step processOne();
    void fail(int status, const QString &message);
    void refuse(HttpResponse response);
    void handOver(const HttpRequest &head, HttpPrefixHandler *handler);
    Step readHead();
    // Moves what has arrived of a spooled body into its file; false when that failed (answered).
    bool spoolArrived();
    void releaseBody();

    QTcpSocket *m_socket;
    QPointer<HttpServer> m_server;
    HttpResponderPtr m_pending;
    bool m_closeAfterReply = false;
    bool m_headOnly = false; // a HEAD request: headers without the body
    // A parsed head whose body is still arriving: not parsed again per packet.
    std::optional<HttpRequest> m_head;
    qint64 m_requestBytes = 0;            // body bytes still to come
    std::shared_ptr<SpooledBody> m_spool; // the arriving body, when it goes to disk
    qint64 m_reservedBody = 0;
    qint64 m_idleSinceMs = 0;
    qint64 m_deadlineMs = 0;  // 0: no request arriving
    qint64 m_headScanned = 0; // bytes of the head already searched for its end
    bool m_handedOver = false;
};

} // namespace velmora::server
