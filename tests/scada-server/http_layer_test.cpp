/*
 * Drives an HttpServer through real loopback sockets and checks reply order, hand-over of
 * upgrades, connection caps, deadlines and the shared body budget. Requests under the mounted
 * /socket.io prefix reach a RecordingPrefixHandler, which keeps the responder or the socket so
 * that a test decides when to answer or let go; other requests go to a callback that answers at
 * once. Tests about time give the server a clock backed by a variable, move that variable and then
 * call sweep(), which applies the timeouts. Socket work is asynchronous, so a test waits with
 * spinUntil for a state before it relies on it.
 */
#include "server_fixture.h"

#include "scada-server/core/http/http_connection.h"
#include "scada-server/core/http/http_server.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace velmora::server::testing {
namespace {

// A stand-in for the real-time endpoint: keeps requests open and takes over upgrades.
class RecordingPrefixHandler : public HttpPrefixHandler
{
public:
    // Path and responder are appended together, so the same index in both lists means the same
    // request. Holding the responder without sending is what keeps the request open.
    void handleRequest(const HttpRequest &request, HttpResponderPtr responder) override
    {
        paths.append(request.rawTarget);
        pending.append(responder);
    }
    void takeOverUpgrade(const HttpRequest &request, QTcpSocket *socket) override
    {
        upgradePath = request.rawTarget;
        // Peeking leaves the bytes in the socket, so the handshake can be inspected without
        // consuming it.
        unreadBytes = socket->bytesAvailable() > 0 ? socket->peek(socket->bytesAvailable()) : QByteArray();
        // From here the handler owns the socket, and resetting or destroying `taken` deletes it.
        taken.reset(socket);
    }

    QList<QByteArray> paths;
    QList<HttpResponderPtr> pending;
    QByteArray upgradePath;
    QByteArray unreadBytes;
    std::unique_ptr<QTcpSocket> taken;
};

// Serves one default-limit server per test, with the recording handler on /socket.io and an
// echoing callback for the rest.
class HttpLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<HttpServer>(
            [](const HttpRequest &request, HttpResponderPtr responder) {
                // The "rest:" prefix lets a test tell from the body alone that the callback
                // answered, and for which path.
                responder->send(HttpResponse::text(200, QString::fromUtf8("rest:" + request.rawPath)));
            },
            HttpLimits{});
        m_server->mountPrefix("/socket.io", &m_handler);
        // Port 0 lets the system pick a free port, which tests then read from serverPort().
        ASSERT_TRUE(m_server->listen(QHostAddress::LocalHost, 0).ok());
    }
    // Declared before the server, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the server goes first.
    RecordingPrefixHandler m_handler;
    std::unique_ptr<HttpServer> m_server;
};

TEST_F(HttpLayerTest, PrefixRequestsCanBeAnsweredLater)
{
    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    // Both requests are written together, before the connection is up; QTcpSocket buffers them
    // until then. The second could be answered at once, so it shows whether the server lets it
    // overtake the held first one.
    client.write("GET /socket.io/?EIO=4&transport=polling HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET /api/v1/after HTTP/1.1\r\nHost: x\r\n\r\n");
    spinUntil([&] { return !m_handler.pending.isEmpty(); });
    ASSERT_EQ(m_handler.paths.value(0), QByteArray("/socket.io/?EIO=4&transport=polling"));
    EXPECT_TRUE(received.isEmpty()); // nothing is answered while the poll is held

    m_handler.pending.first()->send(HttpResponse::text(200, QStringLiteral("late")));
    spinUntil([&] { return received.contains("rest:/api/v1/after"); });
    // Replies keep the order of the requests on the connection.
    EXPECT_LT(received.indexOf("late"), received.indexOf("rest:/api/v1/after"));
}

TEST_F(HttpLayerTest, AHeldRequestLearnsThatThePeerLeft)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    client->write("GET /socket.io/?EIO=4 HTTP/1.1\r\nHost: x\r\n\r\n");
    spinUntil([&] { return !m_handler.pending.isEmpty(); });
    bool told = false;
    // Using the server as context object drops this connection when the server is destroyed.
    QObject::connect(m_handler.pending.first().get(), &HttpResponder::disconnected, m_server.get(),
                     [&] { told = true; });
    client->abort();
    client.reset();
    spinUntil([&] { return told; });
    EXPECT_FALSE(m_handler.pending.first()->isConnected());
    m_handler.pending.first()->send(HttpResponse::text(200, QStringLiteral("too late"))); // harmless
}

TEST_F(HttpLayerTest, UpgradeHandsOverTheSocketWithTheHandshakeUnread)
{
    const QByteArray handshake = "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: x\r\n"
                                 "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    client.write(handshake);
    spinUntil([&] { return m_handler.taken != nullptr; });
    EXPECT_EQ(m_handler.upgradePath, QByteArray("/socket.io/?EIO=4&transport=websocket"));
    // The whole handshake must still be readable, because whoever takes the socket over has to
    // parse it again to complete the WebSocket exchange.
    EXPECT_EQ(m_handler.unreadBytes, handshake);
    // A remaining QObject parent would be a second owner next to the handler's unique_ptr, and
    // both would delete the socket.
    EXPECT_EQ(m_handler.taken->parent(), nullptr);
}

TEST_F(HttpLayerTest, ConnectionsBeyondTheCapAreRefused)
{
    // The last limit allows a single connection, so `first` fills the server merely by being open,
    // without sending a request.
    HttpServer small([](const HttpRequest &,
                        HttpResponderPtr responder) { responder->send(HttpResponse::text(200, QStringLiteral("ok"))); },
                     HttpLimits{64 * 1024, 1024, 1});
    ASSERT_TRUE(small.listen(QHostAddress::LocalHost, 0).ok());
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, small.serverPort());
    spinUntil([&] { return first.state() == QAbstractSocket::ConnectedState; });
    EXPECT_EQ(sendRaw(small.serverPort(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n").status, 503);
    first.disconnectFromHost();
    // Asks repeatedly, because the slot is freed only once the server has noticed the disconnect;
    // until then 503 is still a valid answer.
    spinUntil([&] { return sendRaw(small.serverPort(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n").status == 200; });
}

TEST_F(HttpLayerTest, IdleConnectionsAreClosedButHeldRequestsStay)
{
    // The clock variable and the handler come before the server that refers to them, so they
    // outlive it.
    qint64 now = 0;
    RecordingPrefixHandler handler;
    HttpServer server(
        [](const HttpRequest &, HttpResponderPtr responder) {
            responder->send(HttpResponse::text(200, QStringLiteral("ok")));
        },
        HttpLimits{}, nullptr, [&now] { return now; });
    server.mountPrefix("/socket.io", &handler);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0).ok());

    QTcpSocket idle;
    QTcpSocket polling;
    for (QTcpSocket *socket : {&idle, &polling})
        socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    idle.write("GET /api/v1/x HTTP/1.1\r\nHost: x\r\n\r\n"); // answered, then kept alive
    polling.write("GET /socket.io/?EIO=4 HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits until one connection has its reply and the other is held, so both are in their final
    // state before the clock moves.
    spinUntil([&] { return !handler.pending.isEmpty() && idle.bytesAvailable() > 0; });

    // Probes both sides of the limit: one millisecond short of idleTimeoutMs the connection
    // survives a sweep, and at exactly idleTimeoutMs it is closed.
    now += HttpLimits{}.idleTimeoutMs - 1;
    server.sweep();
    QCoreApplication::processEvents();
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    now += 1;
    server.sweep();
    spinUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; });
    // The held poll has been quiet just as long, but an unanswered request does not count as idle.
    EXPECT_EQ(polling.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(handler.pending.first()->isConnected());
}

// The callback's body and the empty `taken` together show that upgrade headers alone do not hand a
// socket over; the path must also lie under a mounted prefix.
TEST_F(HttpLayerTest, UpgradesOutsideAMountedPrefixStayPlainRequests)
{
    const HttpResult r = sendRaw(m_server->serverPort(),
                                 "GET /api/v1/x HTTP/1.1\r\nConnection: Upgrade, close\r\nUpgrade: websocket\r\n\r\n");
    EXPECT_EQ(r.body, QByteArray("rest:/api/v1/x"));
    EXPECT_EQ(m_handler.taken, nullptr);
}

// A server on a clock the test moves, with small limits where a test needs them.
class HttpLimitsTest : public HttpLayerTest
{
protected:
    // The clock lambda captures the fixture and the prefix points at its handler, so the returned
    // server must be destroyed before the fixture, as a local in a test body is.
    std::unique_ptr<HttpServer> limitedServer(HttpLimits limits)
    {
        auto server = std::make_unique<HttpServer>(
            [](const HttpRequest &, HttpResponderPtr responder) {
                responder->send(HttpResponse::text(200, QStringLiteral("ok")));
            },
            limits, nullptr, [this] { return m_now; });
        server->mountPrefix("/socket.io", &m_handler);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0).ok());
        return server;
    }
    std::unique_ptr<QTcpSocket> connectTo(const HttpServer &server, const QHostAddress &from = {})
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (!from.isNull())
            socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
        QTcpSocket *raw = socket.get();
        // Connected here is the client's view; the server may accept slightly later, which is why
        // some tests also wait on connectionCount().
        spinUntil([raw] { return raw->state() == QAbstractSocket::ConnectedState; });
        return socket;
    }
    // Counts what the server itself still tracks, relying on each HttpConnection being its direct
    // child.
    int connectionCount(const HttpServer &server)
    {
        return int(server.findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size());
    }
    static constexpr const char *PLAIN_GET = "GET / HTTP/1.1\r\nConnection: close\r\n\r\n";
    qint64 m_now = 0;
};

TEST_F(HttpLimitsTest, ARequestHeadHasADeadlineThatTricklingDoesNotMove)
{
    const HttpLimits limits;
    auto server = limitedServer(limits);
    auto slow = connectTo(*server);
    auto silent = connectTo(*server); // connects and never starts a request
    QByteArray received;
    QObject::connect(slow.get(), &QTcpSocket::readyRead, slow.get(), [&] { received += slow->readAll(); });
    // Bytes the server holds unread: a head is only peeked at until it is whole.
    const auto arrived = [&server] {
        qint64 bytes = 0;
        for (const QTcpSocket *socket : server->findChildren<QTcpSocket *>())
            bytes += socket->bytesAvailable();
        return bytes;
    };
    qint64 sent = 0;
    // None of the pieces completes the head. Each one moves the clock by a fifth of the timeout:
    // with 10000 ms the sweeps run at 2000, 4000, 6000 and 8000, and the last step below reaches
    // 10000. If new bytes restarted the deadline, the connection would survive that step.
    for (const char *piece : {"G", "ET / HT", "TP/1.1\r\n", "X-A: b\r\n"}) {
        slow->write(piece);
        slow->flush();
        sent += qstrlen(piece);
        m_now += limits.headTimeoutMs / 5;
        // The piece must have reached the server before the sweep, otherwise the sweep would not
        // prove that trickled bytes leave the deadline alone.
        spinUntil([&] { return arrived() == sent; });
        server->sweep();
    }
    EXPECT_EQ(slow->state(), QAbstractSocket::ConnectedState);
    m_now += limits.headTimeoutMs / 5;
    server->sweep();
    spinUntil([&] {
        return slow->state() == QAbstractSocket::UnconnectedState
               && silent->state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 408")) << received.toStdString();
    EXPECT_EQ(silent->readAll(), QByteArray()); // closed without an unasked-for reply
}

TEST_F(HttpLimitsTest, OneAddressCannotTakeEveryConnection)
{
    HttpLimits limits;
    limits.maxConnectionsPerAddress = 2;
    auto server = limitedServer(limits);
    auto first = connectTo(*server);
    auto second = connectTo(*server);
    // Both connections must be counted by the server before the third client tries, or that client
    // could be let in.
    spinUntil([&] { return connectionCount(*server) == 2; });
    EXPECT_EQ(sendRaw(server->serverPort(), PLAIN_GET).status, 503);
    // A different loopback address has its own count, so it is served while the first address is
    // full.
    EXPECT_EQ(sendRaw(server->serverPort(), PLAIN_GET, QHostAddress(QStringLiteral("127.0.0.2"))).status, 200);
}

TEST_F(HttpLimitsTest, IdleKeepAliveConnectionsMakeRoomForNewClients)
{
    HttpLimits limits;
    limits.maxConnections = 2;
    limits.maxIdleConnections = 1;
    auto server = limitedServer(limits);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(connectTo(*server));
        idle.back()->write("GET / HTTP/1.1\r\n\r\n"); // answered, then kept alive
        QTcpSocket *raw = idle.back().get();
        spinUntil([raw] { return raw->bytesAvailable() > 0; });
        // Gives each connection a different idle start, 0 and 1, so that which one has been idle
        // longest is unambiguous.
        m_now += 1;
    }
    // The server is full of idle connections, yet a new client gets in.
    EXPECT_EQ(sendRaw(server->serverPort(), PLAIN_GET).status, 200);
    spinUntil([&] { return idle.front()->state() == QAbstractSocket::UnconnectedState; });
    EXPECT_EQ(idle.back()->state(), QAbstractSocket::ConnectedState);
    // Beyond the idle budget the longest idle goes at the next sweep.
    auto another = connectTo(*server);
    // Now the connections idle since 1 and 2 exceed the budget of one. They still fit
    // maxConnections, so nothing closes until the sweep, which picks the older.
    another->write("GET / HTTP/1.1\r\n\r\n");
    spinUntil([&] { return another->bytesAvailable() > 0; });
    server->sweep();
    spinUntil([&] { return idle.back()->state() == QAbstractSocket::UnconnectedState; });
    EXPECT_EQ(another->state(), QAbstractSocket::ConnectedState);
}

// Handing the socket to the handler does not free its slot; only the end of the socket does, so
// long-lived upgrades cannot slip past the cap.
TEST_F(HttpLimitsTest, UpgradedConnectionsStillCount)
{
    HttpLimits limits;
    limits.maxConnections = 1;
    auto server = limitedServer(limits);
    auto upgraded = connectTo(*server);
    upgraded->write("GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nConnection: Upgrade\r\n"
                    "Upgrade: websocket\r\n\r\n");
    spinUntil([&] { return m_handler.taken != nullptr; });
    EXPECT_EQ(sendRaw(server->serverPort(), PLAIN_GET).status, 503);
    m_handler.taken.reset(); // the real-time side lets go of it
    spinUntil([&] { return connectionCount(*server) == 0; });
    EXPECT_EQ(sendRaw(server->serverPort(), PLAIN_GET).status, 200);
}

// Neither the clock nor sweep() is touched, so the 400 comes from parsing the partial head and not
// from a deadline.
TEST_F(HttpLimitsTest, BareLineFeedsAreRefusedAtOnce)
{
    auto server = limitedServer({});
    auto client = connectTo(*server);
    QByteArray received;
    QObject::connect(client.get(), &QTcpSocket::readyRead, client.get(), [&] { received += client->readAll(); });
    client->write("GET / HTTP/1.1\nHost: x\n"); // no blank line yet: the first bare LF is enough
    spinUntil([&] { return !received.isEmpty(); });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 400")) << received.toStdString();
}

TEST_F(HttpLimitsTest, BodiesBeingReceivedShareOneBudget)
{
    HttpLimits limits;
    limits.maxBufferedBodyBytes = 100;
    auto server = limitedServer(limits);
    auto waiting = connectTo(*server);
    // The announced length counts against the budget before any body byte arrives: 80 are taken,
    // and 80 + 30 = 110 exceeds 100, so the second request is refused.
    waiting->write("POST / HTTP/1.1\r\nContent-Length: 80\r\n\r\n"); // its body never comes
    waiting->flush();
    const QByteArray second = "POST / HTTP/1.1\r\nConnection: close\r\nContent-Length: 30\r\n\r\n"
                              + QByteArray(30, 'x');
    // Repeated because the server may not have read the waiting head yet, in which case the 30
    // bytes still fit and the answer is 200.
    spinUntil([&] { return sendRaw(server->serverPort(), second).status == 503; });
    waiting->abort();
    // Once the aborted connection is gone its 80 bytes are released, and 30 fits within 100 again.
    spinUntil([&] { return connectionCount(*server) == 0; });
    EXPECT_EQ(sendRaw(server->serverPort(), second).status, 200);
}

} // namespace
} // namespace velmora::server::testing
