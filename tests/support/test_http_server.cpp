/*
 * Answers HTTP requests on loopback with canned replies and records each request once it has fully
 * arrived. Bytes gather per socket until the headers and the announced body are there; then the
 * handler chooses a reply. It all runs on the Qt event loop, so the caller has to keep that
 * turning, as waitUntil does.
 */
#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>

namespace velmora::testing {

QJsonValue RecordedRequest::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is empty or doesn't parse comes out as an empty array.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

CannedReply CannedReply::json(int status, const QJsonValue &body)
{
    CannedReply r;
    r.status = status;
    // Anything but an object is written as an array, so a plain string or number becomes [].
    r.body = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return r;
}

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent)
{
    m_handler = [](const RecordedRequest &) { return CannedReply(); };
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            // By default the socket belongs to the server object. As a child of this one, stop()
            // can find it.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

bool TestHttpServer::start(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Read back from the server, since a requested port of 0 means the system chose one.
    m_port = m_server.serverPort();
    return true;
}

void TestHttpServer::stop()
{
    // Closing only ends listening; connections already accepted have to be aborted one by one.
    m_server.close();
    for (QTcpSocket *s : findChildren<QTcpSocket *>())
        s->abort();
}

QByteArray TestHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port);
}

int TestHttpServer::countRequests(const QByteArray &method, const QByteArray &path) const
{
    int n = 0;
    for (const auto &r : m_requests)
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    const int headerEnd = buf.indexOf("\r\n\r\n");
    // The headers may come in pieces. What has arrived stays in the buffer for the next call.
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    RecordedRequest req;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    req.method = requestLine.value(0);
    req.target = requestLine.value(1);
    // For example, /a?x=1 gives the path /a and the query x=1.
    const int q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Names are stored in lower case, so the lookup below works however the client writes
        // them.
        if (colon > 0)
            req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = req.headers.value("content-length").toInt();
    // The 4 is the blank line's \r\n\r\n. With headerEnd at 40 and a length of 10, it waits for 54
    // bytes. No Content-Length counts as 0.
    if (buf.size() < headerEnd + 4 + length)
        return;
    req.body = buf.mid(headerEnd + 4, length);
    // Done before the socket can be aborted: buf refers into m_buffers, and disconnecting removes
    // that entry.
    buf.clear();
    // Recorded before the reply is chosen, so held and dropped requests count too.
    m_requests.append(req);

    const CannedReply reply = m_handler(req);
    if (reply.hold)
        return;
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.body;
    socket->write(out);
    // Unlike abort(), this sends what is still queued before closing.
    socket->disconnectFromHost();
}

bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer guard(20000);
    // The condition is tested before the deadline, so one already met succeeds without running the
    // event loop. Otherwise it is tried again after each round of events, for about 20 seconds.
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace velmora::testing
