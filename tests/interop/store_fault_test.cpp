// The real-time store over a real connection when the server dies mid-stream.
#include "core/base/qt_clock.h"
#include "data/realtime/socketio_connection.h"
#include "data/realtime/ws_store.h"
#include "live_server_harness.h"
#include "node_peer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::interop;
using namespace velmora::realtime;

namespace {

struct TransportCase
{
    // gtest appends this to the test name, so it has to be unique and made only of letters, digits
    // or underscores.
    const char *name;
    QStringList transports;
};

class StoreFault : public ::testing::TestWithParam<TransportCase>
{
};

// Connects, writes 4, kills the server, tries to write 7, then restarts the server. A replayed
// write would leave the setpoint at 4 or 7, so reading 0 at the end shows that neither was sent
// again.
TEST_P(StoreFault, ServerRestartReconnectsResubscribesAndNeverResendsAWrite)
{
    QtClock serverClock;
    // The client's back-off and heartbeat run four times faster; the server pings often
    // enough that the shortened heartbeat time-out still holds.
    CompressedClock clientClock(4);
    LiveServer server(serverClock, 300);
    ASSERT_TRUE(server.start());
    // Remembered so that the second start listens on the same port the store was already connected
    // to.
    const quint16 port = server.port();

    QNetworkAccessManager network;
    ClockFrameTicker frames(clientClock);
    WsStore::Dependencies deps;
    deps.clock = &clientClock;
    deps.frames = &frames;
    deps.channelFactory = socketIoChannelFactory(clientClock, &network, GetParam().transports);
    deps.serverUrl = [&] { return server.url(); };
    deps.token = [] { return QStringLiteral("writer"); };
    // Declared last, so it is destroyed before the clock, ticker, network manager and server that
    // its dependencies point to or capture.
    WsStore store(deps);

    auto quality = [&](const char *tag) { return store.tagValues().value(QLatin1String(tag)).quality; };
    store.subscribeTags({QStringLiteral("level"), QStringLiteral("sp")});
    store.connect(QStringLiteral("p1"));
    ASSERT_TRUE(
        waitFor([&] { return quality("level") == QLatin1String("good") && quality("sp") == QLatin1String("good"); }));

    // Stays empty until the callback runs, which keeps a write still pending apart from one that
    // failed.
    std::optional<Status> written;
    store.writeTag(QStringLiteral("sp"), 4, [&](const Status &s) { written = s; });
    ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
    ASSERT_TRUE(written->ok()) << written->error().toStdString();
    ASSERT_TRUE(waitFor([&] { return store.getTagValue(QStringLiteral("sp")).toDouble() == 4; }));

    server.kill();
    ASSERT_TRUE(waitFor([&] { return !store.isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return quality("level") == QLatin1String("disconnected"); }));
    EXPECT_EQ(quality("sp"), QStringLiteral("disconnected"));
    std::optional<Status> offline;
    store.writeTag(QStringLiteral("sp"), 7, [&](const Status &s) { offline = s; });
    // Checked without waitFor: a write made while disconnected has to report its failure before
    // writeTag returns, instead of being queued for later.
    ASSERT_TRUE(offline.has_value());
    EXPECT_FALSE(offline->ok());

    ASSERT_TRUE(server.start(port));
    ASSERT_TRUE(waitFor([&] { return store.isConnected(); }));
    EXPECT_EQ(store.subscribedTags(), (QStringList{QStringLiteral("level"), QStringLiteral("sp")}));
    // Being connected is not enough. The qualities turn from disconnected back to good only once
    // fresh values arrive for both tags, which needs the subscriptions to be in place on the new
    // server.
    ASSERT_TRUE(
        waitFor([&] { return quality("level") == QLatin1String("good") && quality("sp") == QLatin1String("good"); }));
    // The restarted plant never saw either write again: its setpoint is back at its start value.
    EXPECT_EQ(store.getTagValue(QStringLiteral("sp")).toDouble(), 0.0);
    EXPECT_EQ(store.reconnectAttempts(), 0);
}

TEST(StoreTokenExpiry, ExpiredTokenIsRefreshedAndTheConnectionRebuilt)
{
    QtClock clock;
    LiveServer server(clock, 25000, 100);
    ASSERT_TRUE(server.start());
    QNetworkAccessManager network;
    ClockFrameTicker frames(clock);
    QString token = QStringLiteral("writer");
    int refreshes = 0;
    WsStore::Dependencies deps;
    deps.clock = &clock;
    deps.frames = &frames;
    deps.channelFactory = socketIoChannelFactory(clock, &network);
    deps.serverUrl = [&] { return server.url(); };
    // Captures the variable by reference, so a connection made after the refresh reads the renewed
    // token and not the one the store started with.
    deps.token = [&] { return token; };
    deps.refreshToken = [&](std::function<void(bool)> done) {
        ++refreshes;
        token = QStringLiteral("viewer"); // the session's renewed token
        done(true);
    };
    WsStore store(deps);
    store.subscribeTags({QStringLiteral("level")});
    store.connect(QStringLiteral("p1"));
    ASSERT_TRUE(waitFor([&] { return store.isConnected(); }));

    // Done only after the first connection is up, so the token expires under a live session
    // instead of being refused at connect.
    server.verifier().expiredTokens << QStringLiteral("writer");
    ASSERT_TRUE(waitFor([&] { return refreshes == 1; }));
    ASSERT_TRUE(
        waitFor([&] { return store.isConnected() && store.subscribedTags() == QStringList{QStringLiteral("level")}; }));
    // The rebuilt connection must replace the old one; a count of 2 would mean the old one
    // lingered on the server.
    EXPECT_EQ(server.service().clientCount(), 1);
    EXPECT_EQ(refreshes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, StoreFault,
    ::testing::Values(TransportCase{"WebSocket", {QStringLiteral("websocket"), QStringLiteral("polling")}},
                      TransportCase{"Polling", {QStringLiteral("polling")}}),
    [](const ::testing::TestParamInfo<TransportCase> &info) { return std::string(info.param.name); });

} // namespace
