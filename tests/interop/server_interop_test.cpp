// velmora-server's live channel against the reference npm client.
#include "core/base/qt_clock.h"
#include "live_server_harness.h"
#include "node_peer.h"

#include "data/realtime/socketio_client.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::interop;

namespace {

// One way of connecting: the transports offered to the client script and the one the session
// should end up on. The name becomes part of the test name.
struct SessionCase
{
    const char *name;
    const char *transports;
    const char *expectedTransport;
};

// Starts a fresh server for each test and runs the reference client against it as a separate
// Node.js process. Both sides talk over a real socket, while the script reports its findings as
// one JSON line on its standard output.
class ServerInterop : public ::testing::TestWithParam<SessionCase>
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the body can
        // rely on a listening server.
        if (!nodePackagesInstalled())
            GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
        ASSERT_TRUE(server.start());
    }
    // Gives an empty object when Node.js cannot be started, when no line arrives in time or when
    // the line is not a JSON object.
    QJsonObject runClient(const QStringList &args)
    {
        NodePeer client;
        if (!client.startRaw(QStringLiteral("reference_client.js"),
                             QStringList{QStringLiteral("--url=") + server.url()} + args))
            return {};
        // Waiting here also runs the event loop that lets the server in this process answer. The
        // result is taken before the peer's destructor closes the script's input and ends it.
        return client.readLine();
    }

    // Declared before the server, which keeps a reference to it.
    QtClock clock;
    LiveServer server{clock};
};

TEST_P(ServerInterop, ReferenceClientSession)
{
    // The tags and the project must match the plant in the harness: sp accepts writes and level
    // does not, so one write should succeed and the other be refused.
    const QJsonObject result = runClient({QStringLiteral("--scenario=session"), QStringLiteral("--token=writer"),
                                          QStringLiteral("--transports=") + QLatin1String(GetParam().transports),
                                          QStringLiteral("--project=p1"), QStringLiteral("--tags=level,sp"),
                                          QStringLiteral("--writable=sp"), QStringLiteral("--readonly=level")});
    // Checked apart from the error member, because an empty object has no such member and would
    // pass the next assertion.
    ASSERT_FALSE(result.isEmpty());
    ASSERT_FALSE(result.contains(QLatin1String("error")))
        << result.value(QLatin1String("error")).toString().toStdString();
    EXPECT_TRUE(result.value(QLatin1String("hello")).toObject().value(QLatin1String("authenticated")).toBool());
    // The script gives the word "number" here, so the value of the answer itself is not checked.
    EXPECT_EQ(result.value(QLatin1String("pong")).toString(), QStringLiteral("number"));
    EXPECT_TRUE(result.value(QLatin1String("good")).toObject().value(QLatin1String("success")).toBool());
    EXPECT_EQ(result.value(QLatin1String("bad")).toObject().value(QLatin1String("message")).toString(),
              QStringLiteral("Tag is read-only: level"));
    // QJsonArray compares element by element, so the order level, sp counts as well.
    EXPECT_EQ(result.value(QLatin1String("seen")).toArray(),
              (QJsonArray{QStringLiteral("level"), QStringLiteral("sp")}));
    EXPECT_EQ(result.value(QLatin1String("transport")).toString(), QLatin1String(GetParam().expectedTransport));
}

// In the last row the client offers polling as well as WebSocket, and the session must be found on
// WebSocket at the end.
INSTANTIATE_TEST_SUITE_P(Transports, ServerInterop,
                         ::testing::Values(SessionCase{"WebSocket", "websocket", "websocket"},
                                           SessionCase{"PollingOnly", "polling", "polling"},
                                           SessionCase{"UpgradeFromPolling", "polling,websocket", "websocket"}),
                         [](const ::testing::TestParamInfo<SessionCase> &info) {
                             // GoogleTest allows only letters, digits and underscores here, hence
                             // names such as PollingOnly.
                             return std::string(info.param.name);
                         });

TEST(ServerInteropHandshake, RefusedTokensGiveTheirReason)
{
    if (!nodePackagesInstalled())
        GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
    QtClock clock;
    LiveServer server{clock};
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char *token;
        const char *reason;
    };
    // Both tokens are refused during the namespace handshake, but with different reasons, so a
    // client can tell an expired token from a forged one. Each round uses its own process.
    for (const Case &c : {Case{"forged", "unauthorized"}, Case{"expired", "token_expired"}}) {
        NodePeer client;
        ASSERT_TRUE(client.startRaw(QStringLiteral("reference_client.js"),
                                    {QStringLiteral("--url=") + server.url(), QStringLiteral("--scenario=refused"),
                                     QStringLiteral("--token=") + QLatin1String(c.token)}));
        EXPECT_EQ(client.readLine().value(QLatin1String("connectError")).toString(), QLatin1String(c.reason))
            << c.token;
    }
}

// The web terminal's namespace, WebSocket only as the console's terminal uses it.
TEST(ServerInteropTerminal, ReferenceClientRunsBuiltInCommandsAsAdministratorOnly)
{
    if (!nodePackagesInstalled())
        GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
    QtClock clock;
    LiveServer server{clock};
    ASSERT_TRUE(server.start());
    // Uses EXPECT_TRUE because ASSERT_TRUE contains a bare return, which does not compile in a
    // lambda that returns a value.
    auto terminal = [&](const char *token) {
        NodePeer client;
        EXPECT_TRUE(client.startRaw(QStringLiteral("reference_client.js"),
                                    {QStringLiteral("--url=") + server.url(), QStringLiteral("--scenario=terminal"),
                                     QStringLiteral("--transports=websocket"),
                                     QStringLiteral("--token=") + QLatin1String(token),
                                     QStringLiteral("--commands=whoami;tags d1;bash -i")}));
        return client.readLine();
    };
    const QJsonObject admin = terminal("admin");
    EXPECT_TRUE(admin.value(QLatin1String("greeting"))
                    .toObject()
                    .value(QLatin1String("message"))
                    .toString()
                    .contains(QLatin1String("carl")));
    const QJsonArray answers = admin.value(QLatin1String("answers")).toArray();
    // Three commands separated by semicolons must give three answers, and the indexing below
    // depends on it.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].toObject().value(QLatin1String("output")).toString(), QStringLiteral("carl (role admin)"));
    EXPECT_EQ(answers[1].toObject().value(QLatin1String("status")).toString(), QStringLiteral("completed"));
    EXPECT_TRUE(answers[1].toObject().value(QLatin1String("output")).toString().contains(QLatin1String("level")));
    // bash -i is not handed to a shell: it still gets an answer, but one with status failed.
    EXPECT_EQ(answers[2].toObject().value(QLatin1String("status")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(answers[2].toObject().value(QLatin1String("exitCode")).toInt(), 127);

    // The writer is turned away when connecting, before a command can be sent.
    EXPECT_EQ(terminal("writer").value(QLatin1String("connectError")).toString(),
              QStringLiteral("forbidden: the terminal is for administrators"));
}

// Both ends live in this process, so the test needs no npm packages and has no skip.
TEST(ServerInteropTerminal, OurClientRunsACommand)
{
    QtClock clock;
    LiveServer server{clock};
    ASSERT_TRUE(server.start());
    // Declared before the client, which uses it through a pointer and is destroyed first.
    QNetworkAccessManager network;
    realtime::SocketIoClient::Options options;
    options.engine.serverUrl = QUrl(server.url());
    options.engine.transports = {QStringLiteral("websocket")};
    options.engine.transport.network = &network;
    realtime::SocketIoClient client(options, clock);
    realtime::SocketIoChannel *channel = client.channel(QStringLiteral("/terminal"));
    QStringList seen;
    realtime::RealtimeChannel::Handlers handlers;
    // The command is sent from the connect handler, because the namespace must be joined before
    // events can go out.
    handlers.onConnect = [&](const QString &) {
        channel->emitEvent(QStringLiteral("terminal:execute"),
                           QJsonObject{{QStringLiteral("command"), QStringLiteral("version")}});
    };
    handlers.onEvent = [&](const QString &event, const QJsonValue &payload,
                           const realtime::RealtimeChannel::AckResponder &) {
        // A payload without a status leaves just the event name and a space, which is why the
        // expected greeting ends in a blank.
        seen << event + QLatin1Char(' ') + payload.toObject().value(QLatin1String("status")).toString();
    };
    channel->setHandlers(handlers);
    // Handlers and token provider are in place before open(), so the first handshake already
    // carries the token and the greeting is not missed.
    channel->setAuthProvider([] { return QJsonObject{{QStringLiteral("token"), QStringLiteral("admin")}}; });
    channel->open();
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("terminal:connected "), QStringLiteral("terminal:result completed")}));
}

} // namespace
