/*
 * Tests the store that keeps one realtime connection and hands tag values, alarms and device
 * states to the client, together with the driver built on it. A fake channel plays the server, and
 * the clock and frames move only when a test says so. Incoming values wait for a frame tick before
 * they are published, while timers such as heartbeat and alarm removal wait for the clock. Tag
 * subscriptions are counted by holder, and most connection tests check which events go out, and in
 * what order, when the link comes up, drops or is rebuilt.
 */
#include "core/base/virtual_clock.h"
#include "data/realtime/ws_store.h"
#include "data/realtime/websocket_driver.h"
#include "protocol/ws_protocol.h"
#include "fake_channel.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::realtime::testing;

namespace {

QJsonObject tagItem(const QString &id, const QJsonValue &value, const QJsonValue &timestamp = QJsonValue())
{
    QJsonObject item{{QStringLiteral("tagId"), id}, {QStringLiteral("value"), value}};
    if (!timestamp.isUndefined())
        item.insert(QStringLiteral("timestamp"), timestamp);
    return item;
}

class WsStoreTest : public ::testing::Test
{
protected:
    WsStoreTest()
    {
        WsStore::Dependencies deps;
        deps.clock = &clock;
        deps.frames = &frames;
        deps.serverUrl = [] { return QStringLiteral("http://127.0.0.1:4000"); };
        deps.token = [this] { return token; };
        // The token is replaced before done runs, and done runs within the call, so whatever the
        // store does on success already reads the fresh token.
        deps.refreshToken = [this](std::function<void(bool)> done) {
            ++refreshCalls;
            token = QStringLiteral("fresh-token");
            done(refreshSucceeds);
        };
        deps.pagePath = QStringLiteral("/preview");
        deps.pageUrl = QStringLiteral("velmora://main/preview");
        // Each connection the store opens adds a channel, so the length of channels shows whether
        // a connection was rebuilt or merely came back.
        deps.channelFactory = [this](const QUrl &url) {
            lastUrl = url;
            auto channel = std::make_unique<FakeChannel>();
            channels.push_back(channel.get());
            return channel;
        };
        store = std::make_unique<WsStore>(std::move(deps));
    }

    // Refers to the newest channel, so after a rebuild the same call means a different object.
    // There must have been a connect before it, as back() on an empty list is undefined.
    FakeChannel &channel() { return *channels.back(); }

    // Ends with an empty sent list, so index 0 in a test is the first event after connecting.
    void connectTo(const QString &project)
    {
        store->connect(project);
        channel().serverConnect();
        channel().sent.clear();
    }

    VirtualClock clock;
    ManualFrames frames;
    std::vector<FakeChannel *> channels;
    QUrl lastUrl;
    QString token = QStringLiteral("token-1");
    bool refreshSucceeds = true;
    int refreshCalls = 0;
    // Has to stay the last member: it is destroyed first, while the clock, the frames and the
    // members used by its callbacks still exist.
    std::unique_ptr<WsStore> store;
};

TEST_F(WsStoreTest, ConnectAnnouncesProjectAndSettlesOnce)
{
    std::vector<bool> results;
    store->connect(QStringLiteral("p1"), [&](const Status &s) { results.push_back(s.ok()); });
    EXPECT_EQ(store->connectionStatus(), QStringLiteral("connecting"));
    EXPECT_EQ(lastUrl, QUrl(QStringLiteral("http://127.0.0.1:4000")));
    channel().serverConnect();
    channel().drop(QStringLiteral("transport close"));
    channel().serverConnect();
    // The connection came up twice, with a drop in between, but the callback given to connect is
    // answered just for the first outcome.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(store->isConnected());
    EXPECT_EQ(store->socketId(), QStringLiteral("sid-1"));
    EXPECT_EQ(channel().sentEvents().first(), QStringLiteral("subscribe:project {\"projectId\":\"p1\"}"));
    // No pong was sent in this test, so the time must have been set by connecting. The watchdog
    // thus has a starting point.
    EXPECT_FALSE(store->lastPongAt().isEmpty());
}

TEST_F(WsStoreTest, AuthPayloadCarriesTokenAndPage)
{
    store->connect(QStringLiteral("p1"));
    const QJsonObject auth = channel().authSeen.front();
    EXPECT_EQ(auth.value(QLatin1String("token")).toString(), QStringLiteral("token-1"));
    EXPECT_EQ(auth.value(QLatin1String("source")).toString(), QStringLiteral("/preview"));
    EXPECT_EQ(auth.value(QLatin1String("clientUrl")).toString(), QStringLiteral("velmora://main/preview"));
    // The token is asked for again at each attempt instead of being kept from the first one. The
    // failed attempt leads to a second entry in authSeen, which carries the new token.
    token = QStringLiteral("token-2");
    channel().connectError(QStringLiteral("timeout"));
    EXPECT_EQ(channel().authSeen.back().value(QLatin1String("token")).toString(), QStringLiteral("token-2"));
}

TEST_F(WsStoreTest, ConnectErrorSetsErrorAndRejects)
{
    std::optional<Status> result;
    store->connect(QStringLiteral("p1"), [&](const Status &s) { result = s; });
    channel().connectError(QStringLiteral("xhr poll error"));
    // The first failure already settles the callback, although the channel goes on trying.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(store->connectionStatus(), QStringLiteral("error"));
    EXPECT_EQ(store->error(), QStringLiteral("Connection failed: xhr poll error"));
    EXPECT_EQ(store->errorKey(), QStringLiteral("system.ws.connectFailed"));
    channel().connectError(QStringLiteral("xhr poll error"));
    // Each failed attempt counts, the first included. The successful connection below sets the
    // count back to zero and clears the error text.
    EXPECT_EQ(store->reconnectAttempts(), 2);
    channel().serverConnect();
    EXPECT_EQ(store->reconnectAttempts(), 0);
    EXPECT_TRUE(store->error().isEmpty());
}

TEST_F(WsStoreTest, TwoUpdatesInOneFramePublishOnceWithTheNewest)
{
    connectTo(QStringLiteral("p1"));
    int published = 0;
    QObject::connect(store.get(), &WsStore::tagValueChanged, store.get(), [&](const TagValue &) { ++published; });
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 1));
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 2));
    EXPECT_EQ(store->tagFlushVersion(), 0u);
    // Two updates share one frame request. The second replaces the queued value, so listeners get
    // a single signal with 2 and never see 1.
    EXPECT_EQ(frames.pending(), 1u);
    frames.tick();
    EXPECT_EQ(store->tagFlushVersion(), 1u);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(store->getTagValue(QStringLiteral("A")).toInt(), 2);
    EXPECT_TRUE(store->getTagValue(QStringLiteral("B")).isNull());
}

TEST_F(WsStoreTest, ReadersKeepTheMapTheyHold)
{
    connectTo(QStringLiteral("p1"));
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 1));
    frames.tick();
    const TagValueMap held = store->tagValues();
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 2));
    frames.tick();
    // A map taken from the store is a snapshot: publishing 2 must not alter the one a reader got
    // when the value was 1.
    EXPECT_EQ(held.value(QStringLiteral("A")).value.toInt(), 1);
    EXPECT_EQ(store->getTagValue(QStringLiteral("A")).toInt(), 2);
}

TEST_F(WsStoreTest, BatchItemsLaterWinAndItemsWithoutTagAreSkipped)
{
    connectTo(QStringLiteral("p1"));
    QJsonArray items{tagItem(QStringLiteral("A"), 1), tagItem(QStringLiteral("B"), 5), tagItem(QStringLiteral("A"), 3),
                     QJsonObject{{QStringLiteral("value"), 9}}};
    channel().serverEvent(QStringLiteral("data:batch"), QJsonObject{{QStringLiteral("data"), items}});
    frames.tick();
    // Four items leave two tags. A appears twice and ends at 3, the later value, and the item
    // without a tag id is dropped without spoiling the rest of the batch.
    EXPECT_EQ(store->tagValues().size(), 2);
    EXPECT_EQ(store->getTagValue(QStringLiteral("A")).toInt(), 3);
    // The item had no quality member, so good is the default.
    EXPECT_EQ(store->tagValues().value(QStringLiteral("B")).quality, QStringLiteral("good"));
}

TEST_F(WsStoreTest, TimestampsAreReadAsMillisecondsOrArrivalTime)
{
    struct Case
    {
        const char *name;
        QJsonValue timestamp;
        qint64 expected;
    };
    // Read once before the loop; this holds because the virtual clock does not move unless a test
    // advances it.
    const qint64 arrival = clock.nowMs();
    const std::vector<Case> cases{
        {"number kept", QJsonValue(1234.0), 1234},
        {"ISO text parsed", QJsonValue(QStringLiteral("2024-01-02T03:04:05.678Z")), 1704164645678},
        {"unparsable text", QJsonValue(QStringLiteral("yesterday")), arrival},
        {"missing", QJsonValue(), arrival},
        {"object", QJsonValue(QJsonObject()), arrival},
    };
    connectTo(QStringLiteral("p1"));
    for (const Case &c : cases) {
        channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 1, c.timestamp));
        frames.tick();
        EXPECT_EQ(store->tagValues().value(QStringLiteral("A")).timestamp, c.expected) << c.name;
    }
}

TEST_F(WsStoreTest, ReferenceCountedTagSubscriptions)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A")});
    store->subscribeTags({QStringLiteral("A"), QStringLiteral("B")});
    store->unsubscribeTags({QStringLiteral("A")});
    store->unsubscribeTags({QStringLiteral("C")});
    store->unsubscribeTags({QStringLiteral("A")});
    // The count of A runs 1, 2, 1, 0, and a message goes out only when it leaves or reaches zero.
    // The second call therefore asks for B alone, the first release of A is silent, and C, which
    // nobody holds, causes nothing.
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\"]}"),
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"B\"]}"),
                                          QStringLiteral("unsubscribe:tag {\"tagIds\":[\"A\"]}"),
                                      }));
    EXPECT_EQ(store->subscribedTags(), QStringList{QStringLiteral("B")});
}

// A holder that asks again after (re)connecting must not keep the tag subscribed once everyone left.
TEST_F(WsStoreTest, ReannouncingAsksTheServerAgainWithoutTakingAReference)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A")});
    // A is asked for again while its count stays at 1, so the single release that follows is
    // enough to bring it to zero and unsubscribe.
    store->reannounceTags({QStringLiteral("A"), QStringLiteral("B")});
    store->unsubscribeTags({QStringLiteral("A")});
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\"]}"),
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\"]}"),
                                          QStringLiteral("unsubscribe:tag {\"tagIds\":[\"A\"]}"),
                                      }))
        << "B has no holder, so it is not asked for";
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 0);
}

TEST_F(WsStoreTest, SubscriptionsWhileDisconnectedAreAnnouncedOnConnect)
{
    store->subscribeTags({QStringLiteral("A"), QStringLiteral("B")});
    store->subscribeTags({QStringLiteral("A")});
    store->subscribeDevice(QStringLiteral("dev-1"));
    store->connect(QStringLiteral("p1"));
    channel().serverConnect();
    // Holders may come before the connection. Their tags go out in one message, with A named once
    // despite its two holders, and the project is announced before devices and tags.
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("subscribe:project {\"projectId\":\"p1\"}"),
                                          QStringLiteral("subscribe:device {\"deviceId\":\"dev-1\"}"),
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\",\"B\"]}"),
                                      }));
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 2);
}

TEST_F(WsStoreTest, AutomaticReconnectionReannouncesThenSendsBuffered)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A"), QStringLiteral("B")});
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 7));
    frames.tick();
    channel().drop(QStringLiteral("transport close"));
    EXPECT_EQ(store->connectionStatus(), QStringLiteral("disconnected"));
    // The server forgets its subscriptions when the link drops, so this list empties. The holders'
    // counts are kept apart from it and are what the reconnection announces from.
    EXPECT_TRUE(store->subscribedTags().isEmpty());
    // Ordinary events sent while the link is down wait in the buffer.
    store->safeEmit(QStringLiteral("custom:event"), QJsonObject{{QStringLiteral("n"), 1}});
    EXPECT_EQ(store->outboundBufferSize(), 1);
    channel().sent.clear();
    channel().serverConnect();
    // Buffered events go last, so the server knows the project and the tags before it handles
    // them.
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("subscribe:project {\"projectId\":\"p1\"}"),
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\",\"B\"]}"),
                                          QStringLiteral("custom:event {\"n\":1}"),
                                      }));
    EXPECT_EQ(store->outboundBufferSize(), 0);
}

TEST_F(WsStoreTest, ValuesShowDisconnectedQualityUntilAFreshValueArrives)
{
    connectTo(QStringLiteral("p1"));
    std::vector<QString> driverQualities;
    auto remove = store->onFlushed([&](const TagValueMap &published) {
        for (const auto &entry : published)
            driverQualities.push_back(entry.quality);
    });
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 7));
    frames.tick();
    // Losing the link rewrites the quality of values already published, and that change also waits
    // for a frame. The value itself stays readable.
    channel().drop(QStringLiteral("transport close"));
    frames.tick();
    EXPECT_EQ(store->tagValues().value(QStringLiteral("A")).quality, QStringLiteral("disconnected"));
    EXPECT_EQ(store->getTagValue(QStringLiteral("A")).toInt(), 7);
    channel().serverConnect();
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 8));
    frames.tick();
    EXPECT_EQ(store->tagValues().value(QStringLiteral("A")).quality, QStringLiteral("good"));
    EXPECT_EQ(driverQualities,
              (std::vector<QString>{QStringLiteral("good"), QStringLiteral("disconnected"), QStringLiteral("good")}));
    // The callback writes to a local vector that dies with the test body, while the store lives on
    // in the fixture, so it has to be removed here.
    remove();
}

TEST_F(WsStoreTest, OutboundBufferKeepsTheNewestHundredInOrder)
{
    store->connect(QStringLiteral("p1"));
    // The channel is still connecting, so all 101 events are buffered. The limit is 100, and the
    // oldest, i = 0, is the one given up; the rest run from 1 to 100.
    for (int i = 0; i < 101; ++i)
        store->safeEmit(QStringLiteral("note"), QJsonObject{{QStringLiteral("i"), i}});
    EXPECT_EQ(store->outboundBufferSize(), WsStore::MAX_OUTBOUND_BUFFER);
    channel().serverConnect();
    std::vector<int> order;
    // Connecting also sends the project subscription, so other events are passed over.
    for (const auto &s : channel().sent) {
        if (s.event == QLatin1String("note"))
            order.push_back(s.payload.toObject().value(QLatin1String("i")).toInt());
    }
    ASSERT_EQ(order.size(), 100u);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 100);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(WsStoreTest, WritesAreNeverBufferedAndSucceedOnlyWhenAcknowledged)
{
    std::vector<QString> outcomes;
    auto record = [&](const Status &s) { outcomes.push_back(s.ok() ? QStringLiteral("ok") : s.error()); };

    // Disconnected: fails at once, nothing queued.
    store->writeTag(QStringLiteral("A"), 1, record);
    // The general sending route must refuse to queue writes as well, or a stale command would
    // reach the plant after a reconnection.
    store->safeEmit(QStringLiteral("write:tag"), QJsonObject{{QStringLiteral("tagId"), QStringLiteral("A")}});
    EXPECT_EQ(outcomes.back(), QStringLiteral("Not connected: the write was not sent"));
    EXPECT_EQ(store->outboundBufferSize(), 0);

    connectTo(QStringLiteral("p1"));
    store->writeTag(QStringLiteral("A"), 5, record);
    ASSERT_EQ(channel().sent.size(), 1u);
    EXPECT_EQ(channel().sent[0].event, QStringLiteral("write:tag"));
    EXPECT_EQ(outcomes.size(), 1u); // pending until the server answers
    // The requested value is not shown before the server has confirmed it.
    EXPECT_TRUE(store->getTagValue(QStringLiteral("A")).isNull());
    channel().ack(0, QJsonArray{QJsonObject{{QStringLiteral("success"), true}}});
    EXPECT_EQ(outcomes.back(), QStringLiteral("ok"));
    // Once confirmed, the value can be read at once; no frame tick is needed here.
    EXPECT_EQ(store->getTagValue(QStringLiteral("A")).toInt(), 5);

    store->writeTag(QStringLiteral("A"), 6, record);
    // Index 1 is the second event in sent, as the list was not cleared after the first write.
    channel().ack(1, QJsonArray{QJsonObject{{QStringLiteral("success"), false},
                                            {QStringLiteral("message"), QStringLiteral("Permission denied")}}});
    EXPECT_EQ(outcomes.back(), QStringLiteral("Permission denied"));

    // Lost connection before the answer: reported as unconfirmed, never re-sent.
    store->writeTag(QStringLiteral("A"), 7, record);
    channel().drop(QStringLiteral("transport close"));
    EXPECT_TRUE(outcomes.back().startsWith(QStringLiteral("Write not confirmed")));
    // Cleared so that the loop below sees just what the reconnection sends.
    channel().sent.clear();
    channel().serverConnect();
    for (const auto &s : channel().sent)
        EXPECT_NE(s.event, QStringLiteral("write:tag"));
}

TEST_F(WsStoreTest, ProjectSwitchWhileConnected)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A"), QStringLiteral("B")});
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 1));
    frames.tick();
    channel().sent.clear();
    store->switchProject(QStringLiteral("p2"));
    // The old project and its tags are given up before the new project is announced, so values of
    // both do not arrive side by side.
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("unsubscribe:project {\"projectId\":\"p1\"}"),
                                          QStringLiteral("unsubscribe:tag {\"tagIds\":[\"A\",\"B\"]}"),
                                          QStringLiteral("subscribe:project {\"projectId\":\"p2\"}"),
                                      }));
    // Values and holder counts belong to the old project and are dropped, so holders have to
    // subscribe again after a switch.
    EXPECT_TRUE(store->tagValues().isEmpty());
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 0);
    EXPECT_EQ(store->subscribedProjectId(), QStringLiteral("p2"));
}

TEST_F(WsStoreTest, HeartbeatAndWatchdogRebuildADeadConnection)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A")});
    channel().sent.clear();
    // Answered pings keep it alive.
    for (int i = 0; i < 4; ++i) {
        // Each step is long enough for one ping, and the pong that follows restarts the silence
        // the watchdog measures.
        clock.advance(WsStore::HEARTBEAT_INTERVAL_MS);
        channel().serverEvent(QStringLiteral("pong"), QJsonObject{{QStringLiteral("timestamp"), 1}});
    }
    EXPECT_EQ(channels.size(), 1u);
    EXPECT_EQ(channel().sentEvents().count(QStringLiteral("ping {}")), 4);
    // 60 s of silence: the watchdog rebuilds.
    clock.advance(WsStore::PONG_TIMEOUT_MS + WsStore::PONG_WATCHDOG_INTERVAL_MS);
    // The silence is judged when the watchdog runs, not at the moment it grows too long, so the
    // advance covers the timeout plus one watchdog interval. A second channel means that the old
    // connection was replaced.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(store->connectionStatus(), QStringLiteral("connecting"));
    channel().serverConnect();
    // The new channel knows nothing of the old one, so project and tags are announced again from
    // the counts, without the holders doing anything.
    EXPECT_EQ(channel().sentEvents(), (QStringList{
                                          QStringLiteral("subscribe:project {\"projectId\":\"p1\"}"),
                                          QStringLiteral("subscribe:tag {\"tagIds\":[\"A\"]}"),
                                      }));
}

TEST_F(WsStoreTest, ServerDisconnectStaysDownUnlessTheTokenExpired)
{
    connectTo(QStringLiteral("p1"));
    channel().drop(QStringLiteral("io server disconnect"));
    EXPECT_EQ(store->error(), QStringLiteral("Server disconnected"));
    // A disconnect ordered by the server, with no word of an expired token, must lead neither to a
    // refresh nor to a new connection.
    EXPECT_EQ(refreshCalls, 0);
    EXPECT_EQ(channels.size(), 1u);

    channel().serverConnect();
    // This event comes before the disconnect and tells the store why it happens; the next drop is
    // then treated as curable by a new token.
    channel().serverEvent(QStringLiteral("connection:error"),
                          QJsonObject{{QStringLiteral("reason"), QStringLiteral("token_expired")}});
    EXPECT_EQ(store->error(), QStringLiteral("Connection rejected: token_expired"));
    channel().drop(QStringLiteral("io server disconnect"));
    EXPECT_EQ(refreshCalls, 1);
    // The rebuild is scheduled on the clock, not done inside the drop handler. Advancing by zero
    // runs what is already due.
    clock.advance(0);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channel().authSeen.back().value(QLatin1String("token")).toString(), QStringLiteral("fresh-token"));
}

TEST_F(WsStoreTest, RefusedExpiredTokenIsRefreshedBeforeTheNextAttempt)
{
    store->connect(QStringLiteral("p1"));
    channel().connectError(QStringLiteral("token_expired"));
    EXPECT_EQ(refreshCalls, 1);
    // The second failure brings on another attempt, whose auth shows that the token from the
    // refresh is in use. Its reason is no expired token.
    channel().connectError(QStringLiteral("whatever"));
    EXPECT_EQ(channel().authSeen.back().value(QLatin1String("token")).toString(), QStringLiteral("fresh-token"));
}

TEST_F(WsStoreTest, DriverReceivesItsTagsAndSuppressesBusEvents)
{
    connectTo(QStringLiteral("p1"));
    int busEvents = 0;
    QObject::connect(store.get(), &WsStore::tagValueChanged, store.get(), [&](const TagValue &) { ++busEvents; });

    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 1));
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("B"), 2));
    frames.tick();
    EXPECT_EQ(busEvents, 2);

    WebSocketDriver driver(*store);
    std::vector<QList<TagValue>> received;
    driver.onData([&](const QList<TagValue> &values) { received.push_back(values); });
    // B is listed twice and before the driver is connected. The list is kept until then, and the
    // repeated id takes a single reference, as the count below shows.
    driver.subscribe({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")});
    std::optional<Status> settled;
    driver.connect(QJsonObject{{QStringLiteral("projectId"), QStringLiteral("p1")}},
                   [&](const Status &s) { settled = s; });
    // The store is already connected to p1, so the driver settles at once and no server answer is
    // needed.
    ASSERT_TRUE(settled && settled->ok());
    EXPECT_EQ(driver.getStatus(), QStringLiteral("connected"));
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("B")), 1);

    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 3));
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("C"), 4));
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("B"), 5));
    frames.tick();
    // While the driver is connected the store sends no per-tag signals, not even for C, which is
    // outside the driver's list. This avoids delivering a value twice.
    EXPECT_EQ(busEvents, 2);
    // Three events in one frame make one call. C is left out, and the values come as B, A although
    // A arrived first.
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].size(), 2);
    EXPECT_EQ(received[0][0].tagId, QStringLiteral("B")); // the driver's list order
    EXPECT_EQ(received[0][1].tagId, QStringLiteral("A"));
    EXPECT_EQ(received[0][0].sourceId, QStringLiteral("websocket"));

    driver.disconnect();
    channel().serverEvent(QStringLiteral("data:update"), tagItem(QStringLiteral("A"), 9));
    frames.tick();
    // With the driver gone the per-tag signals return, and the driver's callback stays silent.
    EXPECT_EQ(busEvents, 3);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(WsStoreTest, DriverWithoutProjectFails)
{
    WebSocketDriver driver(*store);
    std::optional<Status> settled;
    driver.connect(QJsonObject(), [&](const Status &s) { settled = s; });
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(settled->error(), QStringLiteral("WebSocketDriver: projectId is required"));
    EXPECT_EQ(driver.getStatus(), QStringLiteral("error"));
    // The check comes before the store is touched, so no connection is opened.
    EXPECT_TRUE(channels.empty());
}

TEST_F(WsStoreTest, AlarmsFollowTheirLifecycle)
{
    connectTo(QStringLiteral("p1"));
    channel().serverEvent(QStringLiteral("alarm:recovered"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("x")}});
    // A recovery for an alarm that was never raised must not create one.
    EXPECT_TRUE(store->activeAlarms().isEmpty());

    channel().serverEvent(QStringLiteral("alarm:trigger"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a1")},
                                      {QStringLiteral("message"), QStringLiteral("hot")}});
    // The event carried no level, so warning is filled in.
    EXPECT_EQ(store->activeAlarms().value(QStringLiteral("a1")).level, QStringLiteral("warning"));
    EXPECT_EQ(store->activeAlarms().value(QStringLiteral("a1")).state, QStringLiteral("active"));
    channel().serverEvent(QStringLiteral("alarm:acknowledged"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a1")},
                                      {QStringLiteral("acknowledgedBy"), QStringLiteral("ann")}});
    EXPECT_EQ(store->activeAlarms().value(QStringLiteral("a1")).acknowledgedBy, QStringLiteral("ann"));
    channel().serverEvent(QStringLiteral("alarm:recovered"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a1")}});
    // Nobody is named in the recovery, so system is recorded. The alarm stays listed for a while,
    // so that its recovery can be seen.
    EXPECT_EQ(store->activeAlarms().value(QStringLiteral("a1")).clearedBy, QStringLiteral("system"));
    // One millisecond short of the delay the alarm is still there, and the next millisecond
    // removes it.
    clock.advance(WsAlarmBook::ALARM_REMOVAL_DELAY_MS - 1);
    EXPECT_TRUE(store->activeAlarms().contains(QStringLiteral("a1")));
    clock.advance(1);
    EXPECT_FALSE(store->activeAlarms().contains(QStringLiteral("a1")));

    // Re-triggered before the grace period ends: kept.
    channel().serverEvent(QStringLiteral("alarm:trigger"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a2")}});
    channel().serverEvent(QStringLiteral("alarm:recovered"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a2")}});
    channel().serverEvent(QStringLiteral("alarm:trigger"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a2")}});
    // The removal scheduled by the recovery would fall due now. The new trigger must have made it
    // void, or an active alarm would vanish from the list.
    clock.advance(WsAlarmBook::ALARM_REMOVAL_DELAY_MS);
    EXPECT_EQ(store->activeAlarms().value(QStringLiteral("a2")).state, QStringLiteral("active"));
}

TEST_F(WsStoreTest, DeviceStatusesAndBroadcasts)
{
    connectTo(QStringLiteral("p1"));
    channel().serverEvent(QStringLiteral("device:statusChange"),
                          QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d1")},
                                      {QStringLiteral("toStatus"), QStringLiteral("online")}});
    const DeviceStatus status = store->deviceStatuses().value(QStringLiteral("d1"));
    EXPECT_EQ(status.toStatus, QStringLiteral("online"));
    // Missing members do not block the change: the earlier status is left empty, and the time
    // comes from the store's clock.
    EXPECT_EQ(status.fromStatus, QString());
    EXPECT_EQ(status.timestamp, clock.nowMs());

    channel().serverEvent(QStringLiteral("system:broadcast"), QJsonObject{{QStringLiteral("data"), 1}});
    // A broadcast without a message text is ignored.
    EXPECT_TRUE(store->systemMessages().empty());
    for (int i = 0; i < 60; ++i)
        channel().serverEvent(QStringLiteral("system:broadcast"),
                              QJsonObject{{QStringLiteral("message"), QString::number(i)}});
    ASSERT_EQ(store->systemMessages().size(), 50u);
    // The list holds the newest 50. Of the messages 0 to 59 the first ten were pushed out, so it
    // starts at 10.
    EXPECT_EQ(store->systemMessages().front().message, QStringLiteral("10"));

    channel().serverEvent(QStringLiteral("connection"), QJsonObject{{QStringLiteral("authenticated"), false}});
    EXPECT_EQ(store->error(), QStringLiteral("WebSocket authentication failed"));
    channel().serverEvent(QStringLiteral("connection:error"), QJsonObject());
    // A refusal without a reason still gives a readable error.
    EXPECT_EQ(store->error(), QStringLiteral("Connection rejected: unknown"));
}

TEST_F(WsStoreTest, ManualReconnectClearsLiveStateButKeepsCountsAndProject)
{
    connectTo(QStringLiteral("p1"));
    store->subscribeTags({QStringLiteral("A")});
    channel().serverEvent(QStringLiteral("alarm:trigger"),
                          QJsonObject{{QStringLiteral("alarmId"), QStringLiteral("a1")}});
    store->reconnect();
    EXPECT_TRUE(channels.front()->closed);
    // Alarms are live state that the server may have changed meanwhile, so they are dropped. The
    // target project and the holders' counts are what the new connection is set up from, so they
    // stay.
    EXPECT_TRUE(store->activeAlarms().isEmpty());
    EXPECT_EQ(store->targetProjectId(), QStringLiteral("p1"));
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 1);
    channel().serverConnect();
    EXPECT_EQ(channel().sentEvents().last(), QStringLiteral("subscribe:tag {\"tagIds\":[\"A\"]}"));
}

TEST(WsServerUrl, SettingWinsThenConfiguredServer)
{
    // A setting made of blanks counts as not set, so the configured server is used. With neither
    // there is no built-in address, just an empty string.
    EXPECT_EQ(getWsServerUrl(QStringLiteral("  "), QStringLiteral("http://plant:4000")),
              QStringLiteral("http://plant:4000"));
    EXPECT_EQ(getWsServerUrl(QStringLiteral("http://rt:5000"), QStringLiteral("http://plant:4000")),
              QStringLiteral("http://rt:5000"));
    EXPECT_EQ(getWsServerUrl(QString(), QString()), QString());
}

TEST(FormatValue, DisplayTexts)
{
    struct Case
    {
        QJsonValue value;
        int decimals;
        const char *expected;
    };
    // Text that reads as a number is formatted like one: "2.5" with no decimals gives 3, while
    // "abc" passes unchanged. Empty text and null give the placeholder, but false is a real value
    // and is shown. Trailing zeros are kept, so -1.005 with one decimal gives -1.0.
    const std::vector<Case> cases{
        {3.14159, 2, "3.14"},
        {QStringLiteral("abc"), 2, "abc"},
        {QStringLiteral(""), 2, "--"},
        {false, 2, "false"},
        {QJsonValue(QJsonValue::Null), 2, "--"},
        {QJsonValue(), 2, "--"},
        {QStringLiteral("2.5"), 0, "3"},
        {-1.005, 1, "-1.0"},
        {42, 0, "42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatValue(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.expected;
}

} // namespace
