/*
 * Exercises NetworkFetchTransport against real sockets on the loopback interface. CannedHttpServer
 * supplies a fixed reply and records what was sent to it, and fetch turns the callback style of
 * send into a plain return value by spinning an event loop. Server and transport live in the same
 * thread, so that loop also drives the server's side of the exchange.
 */
#include "runtime/script/network_fetch_transport.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A loopback HTTP server that answers every request with one canned reply and
// remembers the request heads it saw.
class CannedHttpServer
{
public:
    // No port is given to listen, so the system picks a free one and origin() reads it back; tests
    // must therefore build their URLs from origin().
    explicit CannedHttpServer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffer += socket->readAll();
                // TCP may deliver a request head in several pieces, so data is collected until the
                // blank line that ends the head. The buffer is shared by the connections, which
                // suits tests that send one request at a time.
                if (!m_buffer.contains("\r\n\r\n"))
                    return;
                requests.append(m_buffer);
                m_buffer.clear();
                socket->write(m_reply);
                // Qt writes out the pending reply before it closes the connection, so calling this
                // straight after write does not cut the reply short.
                socket->disconnectFromHost();
            });
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QByteArray m_reply;
    QByteArray m_buffer;
};

Result<FetchResponse> fetch(NetworkFetchTransport &transport, const FetchRequest &request)
{
    std::optional<Result<FetchResponse>> outcome;
    QEventLoop loop;
    transport.send(request, [&](Result<FetchResponse> result) {
        outcome = std::move(result);
        loop.quit();
    });
    // The callback may already have run inside send. Its quit would then have come before exec and
    // had no effect, so entering the loop would wait forever.
    if (!outcome)
        loop.exec();
    return *outcome;
}

TEST(NetworkFetchTransport, ReturnsStatusTypeAndBody)
{
    CannedHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                            "Connection: close\r\n\r\n{\"a\":false}");
    NetworkFetchTransport transport;
    FetchRequest request;
    request.url = QUrl(server.origin() + QStringLiteral("/x"));
    request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer t"));
    const auto result = fetch(transport, request);
    // An HTTP error status is still a successful fetch: the 404 arrives as data in the response,
    // and ok() is false only when no response could be had.
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(result.value().status, 404);
    EXPECT_EQ(result.value().contentType, QStringLiteral("application/json"));
    EXPECT_EQ(result.value().body, QByteArray("{\"a\":false}"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].contains("Authorization: Bearer t"));
}

TEST(NetworkFetchTransport, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    // This server must exist first, since its port goes into the Location header of the other one.
    // The two differ only in port, which is enough to make them different origins.
    CannedHttpServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    CannedHttpServer server(QStringLiteral("HTTP/1.1 302 Found\r\nLocation: %1/steal\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n")
                                .arg(elsewhere.origin())
                                .toUtf8());
    NetworkFetchTransport transport;
    FetchRequest request;
    request.url = QUrl(server.origin() + QStringLiteral("/start"));
    request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"));
    fetch(transport, request);
    // The check is stricter than a missing header: the second server must receive no request at
    // all.
    EXPECT_TRUE(elsewhere.requests.isEmpty());
}

TEST(NetworkFetchTransport, UnreachableServerIsAnError)
{
    quint16 freePort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        // The probe borrows a port from the system and gives it up at the end of the block, so the
        // request goes to a port where nothing is listening.
        freePort = probe.serverPort();
    }
    NetworkFetchTransport transport;
    FetchRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort));
    EXPECT_FALSE(fetch(transport, request).ok());
}

} // namespace
