// Our Socket.IO client against the reference npm server.
#include "core/base/qt_clock.h"
#include "data/realtime/socketio_client.h"
#include "node_peer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::interop;

namespace {

// Pairs the transports the server script allows with those our client offers, in order of
// preference, and names the one both should settle on.
struct TransportCase
{
    const char *name;
    const char *serverTransports;
    QStringList clientTransports;
    const char *expectedTransport;
};

// Starts the reference server as a Node.js process for each test and points a new client at it.
// Tests open namespaces through openChannel(), then wait on the Recorder, which the handlers fill
// while waitFor() runs the event loop.
class ClientInterop : public ::testing::TestWithParam<TransportCase>
{
protected:
    void SetUp() override
    {
        if (!nodePackagesInstalled())
            GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
        // Returns once the script has announced its port. The short ping interval of 300 ms makes
        // heartbeats fall within the longer tests, so a client that does not answer them would be
        // noticed.
        ASSERT_TRUE(server.start(QStringLiteral("reference_server.js"),
                                 {QStringLiteral("--transports=") + QLatin1String(GetParam().serverTransports),
                                  QStringLiteral("--pingInterval=300"), QStringLiteral("--pingTimeout=5000")}));
        SocketIoClient::Options options;
        options.engine.serverUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        options.engine.transports = GetParam().clientTransports;
        options.engine.transport.network = &network;
        // Built here and not as a plain member, because the address needs the port that is known
        // only after the server has started.
        client = std::make_unique<SocketIoClient>(options, clock);
    }

    // Opens a namespace and records everything it reports.
    struct Recorder
    {
        // Connection changes in the order they happened, with the reason after a colon, for
        // example connect_error:token_expired. It doubles as the failure message when a wait runs
        // out.
        QStringList log;
        // Events are kept apart from the log, so checks on its first and last entry are not
        // disturbed by incoming messages.
        std::vector<std::pair<QString, QJsonValue>> events;
        bool connected = false;
    };
    // Sets handlers and the optional auth provider before opening, so nothing from the first
    // handshake is lost. The handlers write through a reference to rec, which is how a waiting
    // test body sees the changes.
    SocketIoChannel *openChannel(const QString &nsp, Recorder &rec, std::function<QJsonObject()> auth = {})
    {
        SocketIoChannel *channel = client->channel(nsp);
        RealtimeChannel::Handlers handlers;
        handlers.onConnect = [&rec](const QString &sid) {
            // A connect without a session id does not count as connected, so waiting tests would
            // fail on it.
            rec.connected = !sid.isEmpty();
            rec.log << QStringLiteral("connect");
        };
        handlers.onConnectError = [&rec](const QString &message, const QJsonValue &) {
            rec.log << QStringLiteral("connect_error:") + message;
        };
        handlers.onDisconnect = [&rec](const QString &reason) {
            rec.connected = false;
            rec.log << QStringLiteral("disconnect:") + reason;
        };
        handlers.onEvent = [&rec](const QString &event, const QJsonValue &payload,
                                  const RealtimeChannel::AckResponder &) { rec.events.emplace_back(event, payload); };
        channel->setHandlers(handlers);
        // The default argument is an empty function, which tests false; the channel then keeps its
        // own behaviour without a provider.
        if (auth)
            channel->setAuthProvider(std::move(auth));
        channel->open();
        return channel;
    }
    // Looks through everything received so far, so it does not matter whether other events came
    // before or after.
    static bool hasEvent(const Recorder &rec, const QString &name)
    {
        return std::any_of(rec.events.begin(), rec.events.end(), [&](const auto &e) { return e.first == name; });
    }

    NodePeer server;
    // The network manager and the clock stand before the client, which uses both and is therefore
    // destroyed ahead of them.
    QNetworkAccessManager network;
    QtClock clock;
    std::unique_ptr<SocketIoClient> client;
};

TEST_P(ClientInterop, EventsAcknowledgementsAndTransport)
{
    Recorder rec;
    SocketIoChannel *channel = openChannel(QStringLiteral("/"), rec, [] {
        return QJsonObject{{QStringLiteral("token"), QStringLiteral("t1")}};
    });
    ASSERT_TRUE(waitFor([&] { return rec.connected; })) << rec.log.join(QLatin1Char(',')).toStdString();
    // Shows that an event the server sends without being asked reaches the handler.
    ASSERT_TRUE(waitFor([&] { return hasEvent(rec, QStringLiteral("connection")); }));

    // Covers what an encoder can easily damage: characters of two and three bytes in UTF-8, a
    // fraction, and a list of mixed types with a null in it.
    const QJsonObject payload{{QStringLiteral("text"), QStringLiteral("h\u00e9llo \u6c34")},
                              {QStringLiteral("n"), 1.5},
                              {QStringLiteral("list"), QJsonArray{1, QStringLiteral("x"), QJsonValue::Null}}};
    // The optional tells "no answer yet" from an answer that is a failure. The wait ends on
    // either, and ok() then separates them.
    std::optional<Result<QJsonArray>> reply;
    ASSERT_TRUE(
        channel->emitWithAck(QStringLiteral("echo"), payload, 10000, [&](const Result<QJsonArray> &r) { reply = r; }));
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok());
    // An acknowledgement carries a list of arguments, and the echoed object is the first of them.
    EXPECT_EQ(reply->value().at(0).toObject(), payload);

    // The same event without an acknowledgement: the answer now comes back as an event of its own,
    // echo:reply.
    channel->emitEvent(QStringLiteral("echo"), payload);
    ASSERT_TRUE(waitFor([&] { return hasEvent(rec, QStringLiteral("echo:reply")); }));

    std::optional<Result<QJsonArray>> auth;
    channel->emitWithAck(QStringLiteral("auth:info"), QJsonObject(), 10000,
                         [&](const Result<QJsonArray> &r) { auth = r; });
    ASSERT_TRUE(waitFor([&] { return auth.has_value(); }));
    // The server returns the auth data it received, which proves that the provider's payload went
    // out with the handshake.
    EXPECT_EQ(auth->value().at(0).toObject().value(QLatin1String("token")).toString(), QStringLiteral("t1"));

    // A large message crosses both transports intact.
    const QString big(300000, QLatin1Char('v'));
    std::optional<Result<QJsonArray>> bigReply;
    channel->emitWithAck(QStringLiteral("echo"), QJsonObject{{QStringLiteral("big"), big}}, 10000,
                         [&](const Result<QJsonArray> &r) { bigReply = r; });
    ASSERT_TRUE(waitFor([&] { return bigReply.has_value(); }));
    // Compares the length of 300000 characters, so a cut or doubled part would show.
    EXPECT_EQ(bigReply->value().at(0).toObject().value(QLatin1String("big")).toString().size(), big.size());

    const QString expected = QLatin1String(GetParam().expectedTransport);
    // Waits instead of comparing at once, because an upgrade from polling may finish after the
    // namespace has connected.
    ASSERT_TRUE(waitFor([&] { return client->transportName() == expected; }));
    std::optional<Result<QJsonArray>> transport;
    channel->emitWithAck(QStringLiteral("transport:info"), QJsonObject(), 10000,
                         [&](const Result<QJsonArray> &r) { transport = r; });
    ASSERT_TRUE(waitFor([&] { return transport.has_value(); }));
    // Asks the server as well, since the client's own view does not prove that the other end has
    // switched too.
    EXPECT_EQ(transport->value().at(0).toObject().value(QLatin1String("transport")).toString(), expected);
}

// Two namespaces opened on one client must both connect, and an event must reach only the one it
// belongs to.
TEST_P(ClientInterop, NamespacesShareTheSession)
{
    Recorder main, terminal;
    openChannel(QStringLiteral("/"), main);
    SocketIoChannel *term = openChannel(QStringLiteral("/terminal"), terminal);
    ASSERT_TRUE(waitFor([&] { return main.connected && terminal.connected; }));
    term->emitEvent(QStringLiteral("input"), QJsonObject{{QStringLiteral("line"), QStringLiteral("ls")}});
    ASSERT_TRUE(waitFor([&] { return hasEvent(terminal, QStringLiteral("output")); }));
    // Checked after the terminal has its output, so a copy sent to the wrong namespace would have
    // had its chance to arrive.
    EXPECT_FALSE(hasEvent(main, QStringLiteral("output")));
    EXPECT_EQ(terminal.events.back()
                  .second.toObject()
                  .value(QLatin1String("echoed"))
                  .toObject()
                  .value(QLatin1String("line"))
                  .toString(),
              QStringLiteral("ls"));
}

TEST_P(ClientInterop, RefusedNamespaceRetriesWithAFreshAuthPayload)
{
    Recorder rec;
    int attempts = 0;
    openChannel(QStringLiteral("/guarded"), rec, [&] {
        ++attempts;
        // The first call gives a stale token and later calls a good one. A client that stored the
        // first payload would be refused again and never see the welcome event.
        return QJsonObject{{QStringLiteral("token"), attempts == 1 ? QStringLiteral("stale") : QStringLiteral("good")}};
    });
    ASSERT_TRUE(waitFor([&] { return hasEvent(rec, QStringLiteral("welcome")); }))
        << rec.log.join(QLatin1Char(',')).toStdString();
    // The refusal comes first and the connect last, and two attempts in all show that one retry
    // was enough.
    EXPECT_EQ(rec.log.first(), QStringLiteral("connect_error:token_expired"));
    EXPECT_EQ(rec.log.last(), QStringLiteral("connect"));
    EXPECT_EQ(attempts, 2);
}

TEST_P(ClientInterop, ServerInitiatedDisconnectIsNotRetried)
{
    Recorder rec;
    SocketIoChannel *channel = openChannel(QStringLiteral("/"), rec);
    ASSERT_TRUE(waitFor([&] { return rec.connected; }));
    std::optional<Result<QJsonArray>> pending;
    // Asks the server to disconnect this namespace, which differs from a lost connection: the
    // client must take it as final.
    channel->emitEvent(QStringLiteral("kick"), QJsonObject());
    ASSERT_TRUE(waitFor([&] { return !rec.connected; }));
    EXPECT_EQ(rec.log.last(), QStringLiteral("disconnect:io server disconnect"));
    // A disconnected channel refuses the event and reports it at once.
    EXPECT_FALSE(channel->emitEvent(QStringLiteral("echo"), QJsonObject()));
    // Nothing asks for the session any more, so it is closed rather than retried.
    ASSERT_TRUE(waitFor([&] { return client->engineState() == EngineClient::State::Closed; }));
    // Counted after the engine has closed, so a reconnection before that point would be seen as a
    // second connect.
    EXPECT_EQ(rec.log.count(QStringLiteral("connect")), 1);
}

// The order of the client's list matters. With polling first it starts there and moves up to
// WebSocket; with WebSocket first, against a server that allows polling only, it must fall back.
INSTANTIATE_TEST_SUITE_P(
    Transports, ClientInterop,
    ::testing::Values(TransportCase{"WebSocket", "websocket", {QStringLiteral("websocket")}, "websocket"},
                      TransportCase{"PollingOnly", "polling", {QStringLiteral("polling")}, "polling"},
                      TransportCase{"UpgradeFromPolling",
                                    "polling,websocket",
                                    {QStringLiteral("polling"), QStringLiteral("websocket")},
                                    "websocket"},
                      TransportCase{"FallbackToPolling",
                                    "polling",
                                    {QStringLiteral("websocket"), QStringLiteral("polling")},
                                    "polling"}),
    [](const ::testing::TestParamInfo<TransportCase> &info) { return std::string(info.param.name); });

// The shared cookie jar: a cookie the server sets on the handshake is sent back
// on every later request, the WebSocket upgrade and the next handshake after a
// lost session.
TEST(ClientInteropCookies, HandshakeCookieComesBackOnLaterRequestsAndReconnection)
{
    if (!nodePackagesInstalled())
        GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
    NodePeer server;
    ASSERT_TRUE(server.start(QStringLiteral("reference_server.js"),
                             {QStringLiteral("--transports=polling,websocket"), QStringLiteral("--cookie=1")}));
    // A QNetworkAccessManager owns a cookie jar. Handing this one to the client is what lets a
    // cookie from the first handshake outlive the session that set it.
    QNetworkAccessManager network;
    QtClock clock;
    SocketIoClient::Options options;
    options.engine.serverUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    options.engine.transports = {QStringLiteral("polling"), QStringLiteral("websocket")};
    options.engine.transport.network = &network;
    SocketIoClient client(options, clock);
    SocketIoChannel *channel = client.channel();
    int connects = 0;
    RealtimeChannel::Handlers handlers;
    handlers.onConnect = [&](const QString &) { ++connects; };
    channel->setHandlers(handlers);
    channel->open();
    // The upgrade must be complete before the session is dropped, or the server's log might hold
    // no upgrade request to check.
    ASSERT_TRUE(waitFor([&] { return connects == 1 && client.transportName() == QLatin1String("websocket"); }));
    // Makes the server end the session. Unlike the kick in the test above, this is retried, so a
    // second connect follows.
    ASSERT_TRUE(channel->emitEvent(QStringLiteral("drop"), QJsonObject()));
    ASSERT_TRUE(waitFor([&] { return connects == 2; }));

    std::optional<Result<QJsonArray>> seen;
    // The server's list of requests is fetched after the reconnection, so it covers both sessions.
    channel->emitWithAck(QStringLiteral("cookies:seen"), QJsonObject(), 10000,
                         [&](const Result<QJsonArray> &r) { seen = r; });
    ASSERT_TRUE(waitFor([&] { return seen.has_value(); }));
    ASSERT_TRUE(seen->ok());
    const QJsonArray log = seen->value().at(0).toArray();
    // Two handshakes and one upgrade make three entries, and at least one more request is expected
    // beside them.
    ASSERT_GE(log.size(), 4);
    QStringList kinds;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QJsonObject request = log.at(i).toObject();
        // Builds labels such as "request handshake" or "upgrade", so the kinds can be counted by
        // plain string comparison below.
        const QString kind = request.value(QLatin1String("kind")).toString()
                             + (request.value(QLatin1String("handshake")).toBool() ? QStringLiteral(" handshake")
                                                                                   : QString());
        kinds << kind;
        // The very first request cannot have a cookie yet, because the server sets it in the
        // reply. From the second entry on it must be there, including the handshake of the second
        // session.
        if (i == 0) {
            EXPECT_EQ(kind, QStringLiteral("request handshake"));
            EXPECT_TRUE(request.value(QLatin1String("cookie")).toString().isEmpty());
        } else {
            EXPECT_TRUE(request.value(QLatin1String("cookie")).toString().startsWith(QLatin1String("io=")))
                << i << " " << kind.toStdString();
        }
    }
    EXPECT_TRUE(kinds.contains(QStringLiteral("upgrade")));
    // Exactly two handshakes: one for the first session and one after the drop. More would mean
    // that a session was lost on the way.
    EXPECT_EQ(kinds.count(QStringLiteral("request handshake")), 2) << kinds.join(QLatin1Char(',')).toStdString();
}

} // namespace
