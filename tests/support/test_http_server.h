#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace velmora::testing {

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent (still percent-encoded)
    QByteArray path;
    QByteArray query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QJsonValue json() const;
};

struct CannedReply
{
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    bool dropConnection = false; // close without answering
    bool hold = false;           // never answer (time-out tests)
    QList<QPair<QByteArray, QByteArray>> headers;

    static CannedReply json(int status, const QJsonValue &body);
};

// A tiny HTTP/1.1 server on the loopback interface for the client's tests.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<CannedReply(const RecordedRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    QByteArray baseUrl() const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<RecordedRequest> &requests() const { return m_requests; }
    int countRequests(const QByteArray &method, const QByteArray &path) const;

private:
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Processes events until `done` holds; gives up (returns false) after a generous bound.
bool waitUntil(const std::function<bool()> &done);

} // namespace velmora::testing
