/*
 * Drives a RealtimeService and a TagSimulator through their public calls, with virtual time and
 * in-memory sockets in place of a real clock and network. In the service tests a fake peer joins
 * through the engine, the test sends encoded events or moves the clock and calls tick(), and the
 * frames the peer recorded are decoded to strings and compared. Nothing happens between steps
 * unless the test advances the clock or calls in, so the order of advance() and tick() decides
 * which samples exist. The simulator tests use no sockets: they pass times in milliseconds
 * straight to advance() and supply the random source themselves.
 */
#include "core/base/virtual_clock.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/realtime/realtime_service.h"
#include "scada-server/realtime/ws_admin_routes.h"
#include "server_fakes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::server::realtime;
using namespace velmora::server::realtime::testing;

namespace {

// The id and generator are inserted after the extras are taken over, so they win over keys of the
// same name in `extra`. The parameter is a copy, which leaves the caller's object unchanged.
QJsonObject tag(const char *id, const char *generator, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("id"), QLatin1String(id));
    extra.insert(QStringLiteral("generator"), QLatin1String(generator));
    return extra;
}

// One device in one project, with a writable constant limited to 0..10 and a ramp. The ramp climbs
// 100 units in 10 s and is sampled once a second, so successive samples differ by 10. The alarm
// limit of 45 lies between two samples (40 and 50), which keeps the alarm test clear of the
// question of equality.
QJsonObject plantConfig()
{
    QJsonObject setpoint =
        tag("sp", "constant",
            {{QStringLiteral("writable"), true}, {QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}});
    QJsonObject level = tag("level", "ramp",
                            {{QStringLiteral("min"), 0},
                             {QStringLiteral("max"), 100},
                             {QStringLiteral("periodMs"), 10000},
                             {QStringLiteral("intervalMs"), 1000}});
    return QJsonObject{{QStringLiteral("devices"),
                        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                               {QStringLiteral("projectId"), QStringLiteral("p1")},
                                               {QStringLiteral("tags"), QJsonArray{setpoint, level}}}}},
                       {QStringLiteral("alarmRules"),
                        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("high")},
                                               {QStringLiteral("tagId"), QStringLiteral("level")},
                                               {QStringLiteral("op"), QStringLiteral(">")},
                                               {QStringLiteral("limit"), 45}}}}};
}

// Gives each test a fresh engine, Socket.IO server and service with the plant already loaded. The
// service is not started here: most tests call tick() by hand, so that a sample is taken exactly
// where the test wants one.
class RealtimeServiceTest : public ::testing::Test
{
protected:
    RealtimeServiceTest() :
        engine(quietEngineOptions(), clock),
        io(engine),
        service(io, verifier, clock, RealtimeService::Options{1000, 30000})
    {
        // The ramp's value follows from the time within its 10000 ms period, so the tests need a
        // start on a period boundary. The remainder is 0 for this literal, so the clock moves by
        // 0; a remainder of 3000 would move it by 7000. The check for 0 avoids adding a whole
        // needless period.
        clock.advance(1'700'000'000'000LL % 10000 == 0 ? 0 : 10000 - 1'700'000'000'000LL % 10000);
        // A constructor cannot use the ASSERT macros, because they return a value-less `return`,
        // so a failed load is reported and the test body still runs.
        EXPECT_TRUE(service.loadConfig(plantConfig()).ok());
    }

    // The peer comes back even when the handshake was refused. Callers tell the cases apart by the
    // events it recorded or by its `closed` flag.
    std::shared_ptr<FakePeer> join(const QString &token)
    {
        return joinOverWebSocket(engine, QStringLiteral("/"), token);
    }
    // The engine finds the session by the peer's address, so the peer must be one that was
    // attached to this engine.
    void send(FakePeer &peer, const SocketPacket &packet) { engine.webSocketText(&peer, sioFrame(packet)); }
    // With an `ack` id the packet asks for an acknowledgement, which receivedEvents() shows as
    // "ack<id> ...". Without one, only events the service emits can be seen.
    void emitEvent(FakePeer &peer, const QString &event, const QJsonObject &payload,
                   std::optional<qint64> ack = std::nullopt)
    {
        send(peer, makeEventPacket(QStringLiteral("/"), event, payload, ack));
    }

    // Members are built in this order and destroyed in reverse, and each later one holds on to
    // earlier ones: the engine uses the clock, the Socket.IO server uses the engine, and the
    // service uses all of these and the verifier. Reordering them would hand out objects that are
    // not yet constructed.
    VirtualClock clock;
    FakeVerifier verifier;
    EngineServer engine;
    SocketIoServer io;
    RealtimeService service;
};

// A missing token and an unknown one get the same answer, while an expired one is named as such,
// so that a client can tell when it needs a new token.
TEST_F(RealtimeServiceTest, HandshakeChecksTheToken)
{
    struct Case
    {
        const char *token;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"writer", "CONNECT"},
        {"", "CONNECT_ERROR unauthorized"},
        {"forged", "CONNECT_ERROR unauthorized"},
        {"expired", "CONNECT_ERROR token_expired"},
    };
    for (const Case &c : cases) {
        auto peer = join(QLatin1String(c.token));
        // value(0) gives an empty string when nothing was received, so a silent server fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(receivedEvents(*peer).value(0), QLatin1String(c.expected)) << c.token;
    }
    // Only the admitted writer counts. The three refused peers still had sockets attached, but
    // never became clients of the service.
    EXPECT_EQ(service.clientCount(), 1);
}

// Covers two ways to hold a socket without being admitted: a CONNECT that was refused, and no
// CONNECT at all. Both must go at the same deadline, and the admitted session must outlive it.
TEST_F(RealtimeServiceTest, SessionsWithoutAValidConnectAreClosedAtTheTimeout)
{
    auto admitted = join(QStringLiteral("writer"));
    auto refused = join(QStringLiteral("forged"));
    // Attached by hand rather than with join(), because join() would also send the CONNECT packet.
    // The query is the same one a real WebSocket client opens with.
    auto silent = std::make_shared<FakePeer>();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    q.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    engine.attachWebSocket(q, silent);
    ASSERT_EQ(engine.sessionCount(), 3u);

    // One millisecond short of the deadline all three sessions must still be there; the next
    // millisecond completes it. Together the two steps pin the timeout exactly.
    clock.advance(SocketIoServer::DEFAULT_CONNECT_TIMEOUT_MS - 1);
    EXPECT_EQ(engine.sessionCount(), 3u);
    clock.advance(1);
    EXPECT_TRUE(refused->closed);
    EXPECT_TRUE(silent->closed);
    EXPECT_FALSE(admitted->closed);
    EXPECT_EQ(engine.sessionCount(), 1u);
}

// Both peers subscribe to the same tag, so the same update goes to each and only the state of
// their buffers differs.
TEST_F(RealtimeServiceTest, AClientThatStopsReadingIsDroppedNotBuffered)
{
    auto reader = join(QStringLiteral("writer"));
    auto stuck = join(QStringLiteral("viewer"));
    for (FakePeer *peer : {reader.get(), stuck.get()})
        emitEvent(*peer, QStringLiteral("subscribe:tag"),
                  QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("level")}}});
    // The fixture's engine changes only the ping interval, so the default limit is the one in
    // force. A nonzero `buffered` also makes the fake peer add every later frame to it, so the
    // next update takes this peer over the limit.
    stuck->buffered = EngineServer::Options{}.maxBufferedBytes; // the network took nothing for a while
    clock.advance(1000);
    service.tick();
    // Gives work that was queued on the clock during the tick a chance to run before the result is
    // checked.
    clock.advance(1);
    EXPECT_TRUE(stuck->closed);
    EXPECT_FALSE(reader->closed);
    EXPECT_EQ(service.clientCount(), 1);
}

// The ids t0, t1 and so on are not in the loaded plant, so this also shows that the cap counts
// what a client asks for, whether or not such a tag exists.
TEST_F(RealtimeServiceTest, TagSubscriptionsPerClientAreCapped)
{
    auto peer = join(QStringLiteral("writer"));
    // Read from default options, which matches the fixture only as long as its two explicit option
    // values do not set this member.
    const int cap = RealtimeService::Options{}.maxTagsPerClient;
    int sent = 0;
    // Sends full requests until more ids than the cap have gone out. The condition is tested
    // before each request, so only the last one can cross the cap: with a cap of 5 and requests of
    // 2, `sent` would run 2, 4, 6 and the third would be refused. That is why exactly one refusal
    // is expected below.
    for (qint64 ack = 1; sent <= cap; ++ack) {
        QJsonArray ids;
        for (int i = 0; i < RealtimeService::MAX_TAGS_PER_REQUEST; ++i)
            ids.append(QStringLiteral("t%1").arg(sent++));
        emitEvent(*peer, QStringLiteral("subscribe:tag"), QJsonObject{{QStringLiteral("tagIds"), ids}}, ack);
    }
    const QStringList got = receivedEvents(*peer);
    EXPECT_EQ(got.filter(QStringLiteral("Subscription limit reached")).size(), 1);
    EXPECT_FALSE(peer->closed);
}

// Builds its own engine and service because the fixture's service has its options fixed at
// construction. Only the clock and the verifier are shared with the fixture.
TEST_F(RealtimeServiceTest, DeviceSubscriptionsPerClientAreCapped)
{
    EngineServer ownEngine(quietEngineOptions(), clock);
    SocketIoServer ownIo(ownEngine);
    RealtimeService::Options options;
    options.maxDevicesPerClient = 2;
    RealtimeService capped(ownIo, verifier, clock, options);
    auto peer = joinOverWebSocket(ownEngine, QStringLiteral("/"), QStringLiteral("writer"));
    // Devices d1 and d2 fill the cap of 2 and d3 is refused. This service has no plant loaded, so
    // the ids are counted without being known. The refusal must leave the connection open and the
    // first two subscriptions in place.
    for (qint64 ack = 1; ack <= 3; ++ack)
        ownEngine.webSocketText(
            peer.get(),
            sioFrame(makeEventPacket(QStringLiteral("/"), QStringLiteral("subscribe:device"),
                                     QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d%1").arg(ack)}}, ack)));
    EXPECT_EQ(capped.clients().value(0).devices, 2);
    EXPECT_EQ(receivedEvents(*peer).filter(QStringLiteral("Subscription limit reached")).size(), 1);
    EXPECT_FALSE(peer->closed);
}

TEST_F(RealtimeServiceTest, SubscribersReceiveOnlyTheirTags)
{
    auto a = join(QStringLiteral("writer"));
    auto b = join(QStringLiteral("viewer"));
    emitEvent(*a, QStringLiteral("subscribe:tag"),
              QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("level")}}});
    // The first tick samples the ramp, and the update reaches the one subscriber. The other client
    // is connected too, so its silence proves that updates are not sent to everybody.
    service.tick();
    const QStringList got = receivedEvents(*a);
    ASSERT_TRUE(got.last().startsWith(QStringLiteral("data:update {")));
    EXPECT_TRUE(got.last().contains(QStringLiteral("\"tagId\":\"level\"")));
    EXPECT_TRUE(got.last().contains(QStringLiteral("\"quality\":\"good\"")));
    EXPECT_FALSE(receivedEvents(*b).join(QLatin1Char('|')).contains(QStringLiteral("data:")));

    // A later subscriber gets the current value at once.
    emitEvent(*b, QStringLiteral("subscribe:tag"),
              QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("level"), 5, QJsonObject()}}});
    // The value arrives without another tick, as a batch. The request also held a number and an
    // object among its ids, and these must not spoil the valid one.
    EXPECT_TRUE(receivedEvents(*b).last().startsWith(QStringLiteral("data:batch")));

    emitEvent(*a, QStringLiteral("unsubscribe:tag"),
              QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("level")}}});
    // Taken after the unsubscribe, so that a reply to it would not be counted. The clock then
    // moves a full sampling interval: without that no new sample would be due and the unchanged
    // count would prove nothing.
    const auto before = a->texts.size();
    clock.advance(1000);
    service.tick();
    EXPECT_EQ(a->texts.size(), before);
}

// Follows the counts through subscribing, unsubscribing and closing, first on the service itself
// and then through the admin routes, which must report the same state.
TEST_F(RealtimeServiceTest, EachClientsSubscriptionsAreCountedUntilReleased)
{
    auto first = join(QStringLiteral("writer"));
    auto second = join(QStringLiteral("writer"));
    auto other = join(QStringLiteral("viewer"));
    const auto tags = [](std::initializer_list<const char *> ids) {
        QJsonArray list;
        for (const char *id : ids)
            list.append(QLatin1String(id));
        return QJsonObject{{QStringLiteral("tagIds"), list}};
    };
    // Clients, tags and devices held by one user's connections.
    const auto heldBy = [this](qint64 userId) {
        int clients = 0, tagCount = 0, devices = 0;
        for (const RealtimeService::ClientSummary &c : service.clients()) {
            if (c.userId == userId) {
                ++clients;
                tagCount += c.tags;
                devices += c.devices;
            }
        }
        return std::tuple{clients, tagCount, devices};
    };
    const qint64 ann = 1, bob = 2; // the users of the "writer" and "viewer" tokens
    emitEvent(*first, QStringLiteral("subscribe:tag"), tags({"level", "sp"}));
    emitEvent(*first, QStringLiteral("subscribe:tag"), tags({"level"})); // twice is still one
    emitEvent(*second, QStringLiteral("subscribe:tag"), tags({"level"}));
    emitEvent(*other, QStringLiteral("subscribe:tag"), tags({"level"}));
    emitEvent(*first, QStringLiteral("subscribe:device"),
              QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d1")}});
    // Ann has two connections. The first holds level and sp, the second holds level, which makes
    // three tag subscriptions, plus one device.
    EXPECT_EQ(heldBy(ann), std::tuple(2, 3, 1));

    // Releasing an id that was never held must not lower the count. Ann's remaining subscription
    // belongs to her second connection, which the unsubscribe on the first must not touch.
    emitEvent(*first, QStringLiteral("unsubscribe:tag"), tags({"level", "sp", "never-held"}));
    EXPECT_EQ(std::get<1>(heldBy(ann)), 1);
    // Reports the close as if the client had gone away. Its tag is released with it, while ann's
    // first connection keeps its device and bob keeps his tag.
    engine.webSocketClosed(second.get());
    EXPECT_EQ(heldBy(ann), std::tuple(1, 0, 1));
    EXPECT_EQ(heldBy(bob), std::tuple(1, 1, 0));

    // The same over REST, for the console's connection monitor (and tests of clients that must let go).
    using velmora::server::ApiRouter, velmora::server::HttpRequest, velmora::server::HttpResponse;
    ApiRouter router("/api/v1", verifier);
    registerWsAdminRoutes(router, service);
    // Sends a GET with a bearer token and returns the status with the "data" part of the JSON
    // body. The answer is read right after handle() returns, so this helper suits only routes that
    // respond before then.
    const auto get = [&router](const QByteArray &path, const QByteArray &token) {
        HttpRequest request;
        request.method = "GET";
        request.rawPath = "/api/v1/ws/admin/" + path;
        request.headers.insert("authorization", "Bearer " + token);
        HttpResponse response;
        router.handle(request, [&response](const HttpResponse &r) { response = r; });
        return std::pair{response.status,
                         QJsonDocument::fromJson(response.body).object().value(QStringLiteral("data"))};
    };
    EXPECT_EQ(get("overview", "admin").second.toObject(), (QJsonObject{{QStringLiteral("connections"), 2},
                                                                       {QStringLiteral("tagSubscriptions"), 1},
                                                                       {QStringLiteral("deviceSubscriptions"), 1}}));
    const QJsonArray connections =
        get("connections", "admin").second.toObject().value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 2);
    // The order of the connections is not assumed; each row is recognised by its user name. After
    // the steps above ann has no tags and one device, and bob the reverse.
    for (const QJsonValue &c : connections) {
        const bool isBob = c.toObject().value(QStringLiteral("username")).toString() == QLatin1String("bob");
        EXPECT_EQ(c.toObject().value(QStringLiteral("tagCount")).toInt(), isBob ? 1 : 0);
        EXPECT_EQ(c.toObject().value(QStringLiteral("deviceCount")).toInt(), isBob ? 0 : 1);
    }
    EXPECT_EQ(get("connections", "viewer").first, 403) << "an administration view";
}

// Each case fails for a different reason, and the successful write comes last so that the
// setpoint's value is known afterwards. The expected texts list their keys alphabetically, because
// QJsonObject keeps its keys sorted.
TEST_F(RealtimeServiceTest, WritesNeedPermissionAndAValidValue)
{
    auto writer = join(QStringLiteral("writer"));
    auto viewer = join(QStringLiteral("viewer"));
    struct Case
    {
        FakePeer *peer;
        QJsonValue tagId;
        QJsonValue value;
        const char *answer;
    };
    const std::vector<Case> cases{
        {viewer.get(), QStringLiteral("sp"), 3, R"({"message":"Permission denied: datatag:write","success":false})"},
        {writer.get(), QStringLiteral("level"), 3, R"({"message":"Tag is read-only: level","success":false})"},
        {writer.get(), QStringLiteral("nope"), 3, R"({"message":"Tag not found: nope","success":false})"},
        {writer.get(), QStringLiteral("sp"), 11, R"({"message":"Value out of range [0, 10]","success":false})"},
        {writer.get(), QStringLiteral("sp"), QStringLiteral("3"),
         R"({"message":"Value does not fit the tag's type float","success":false})"},
        {writer.get(), QStringLiteral("sp"), 3, R"({"success":true})"},
    };
    // Starting at 0 also checks that a zero id counts as a request for an answer and is not taken
    // for a missing one.
    qint64 ackId = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        emitEvent(*c.peer, QStringLiteral("write:tag"),
                  QJsonObject{{QStringLiteral("tagId"), c.tagId}, {QStringLiteral("value"), c.value}}, ackId);
        // Nobody has subscribed yet, so a write causes no data event and the acknowledgement is
        // the last thing the peer received.
        EXPECT_EQ(receivedEvents(*c.peer).last(), QStringLiteral("ack%1 ").arg(ackId) + QLatin1String(c.answer));
        ++ackId;
    }
    // The held setpoint is what subscribers see from now on.
    emitEvent(*viewer, QStringLiteral("subscribe:tag"),
              QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("sp")}}});
    EXPECT_TRUE(receivedEvents(*viewer).last().contains(QStringLiteral("\"value\":3")));
    // A later tick must not put the constant generator's own value back over the written one. The
    // check holds whether or not the tick sends another update, as the last event must show 3
    // either way.
    clock.advance(5000);
    service.tick();
    EXPECT_TRUE(receivedEvents(*viewer).last().contains(QStringLiteral("\"value\":3")));
}

// The token is valid at the handshake and expires afterwards, so only the periodic recheck can end
// the connection.
TEST_F(RealtimeServiceTest, ExpiredTokenEndsTheConnectionWithAReason)
{
    auto peer = join(QStringLiteral("writer"));
    verifier.expiredTokens << QStringLiteral("writer");
    clock.advance(RealtimeService::TOKEN_RECHECK_MS);
    // The recheck runs from the service's own timers, so this test needs start() where others call
    // tick(). The advance that follows must come after it for the timer to fall due.
    service.start();
    clock.advance(RealtimeService::TOKEN_RECHECK_MS);
    const QStringList got = receivedEvents(*peer);
    ASSERT_GE(got.size(), 2);
    // The reason must come before the DISCONNECT, since a client handles nothing on the namespace
    // after that packet.
    EXPECT_EQ(got.at(got.size() - 2), QStringLiteral("connection:error {\"reason\":\"token_expired\"}"));
    EXPECT_EQ(got.last(), QStringLiteral("DISCONNECT"));
    EXPECT_EQ(service.clientCount(), 0);
}

// The client subscribes to a project only, and still gets the alarms of its tags and the status
// changes of its devices.
TEST_F(RealtimeServiceTest, PingAlarmsDeviceStatusAndBroadcast)
{
    auto peer = join(QStringLiteral("viewer"));
    emitEvent(*peer, QStringLiteral("subscribe:project"),
              QJsonObject{{QStringLiteral("projectId"), QStringLiteral("p1")}});
    emitEvent(*peer, QStringLiteral("ping"), QJsonObject());
    EXPECT_TRUE(receivedEvents(*peer).last().startsWith(QStringLiteral("pong {\"timestamp\":")));

    // The ramp crosses 45 on its way up and falls back at the period's end.
    QStringList alarms;
    // Twelve samples, one second apart, give 0, 10, 20, 30, 40, 50 and so on up to 90, then 0 and
    // 10. The alarm triggers at 50, stays active without repeating, and recovers when the ramp
    // drops to 0, so two events are expected.
    for (int i = 0; i < 12; ++i) {
        service.tick();
        clock.advance(1000);
    }
    for (const QString &e : receivedEvents(*peer)) {
        if (e.startsWith(QStringLiteral("alarm:")))
            alarms << e.section(QLatin1Char(' '), 0, 0);
    }
    EXPECT_EQ(alarms, (QStringList{QStringLiteral("alarm:trigger"), QStringLiteral("alarm:recovered")}));

    EXPECT_TRUE(service.setDeviceStatus(QStringLiteral("d1"), QStringLiteral("offline"), QStringLiteral("timeout")));
    EXPECT_TRUE(receivedEvents(*peer).last().contains(QStringLiteral("\"fromStatus\":\"online\",\"timestamp\""))
                || receivedEvents(*peer).last().startsWith(QStringLiteral("device:statusChange")));
    // The device is already offline, so the call reports that nothing changed.
    EXPECT_FALSE(service.setDeviceStatus(QStringLiteral("d1"), QStringLiteral("offline")));
    service.broadcast(QStringLiteral("maintenance at 18:00"));
    EXPECT_TRUE(receivedEvents(*peer).last().startsWith(
        QStringLiteral("system:broadcast {\"data\":null,\"message\":\"maintenance at 18:00\"")));
}

// One case for each shape. The sine reaches its maximum after a quarter of its period; the ramp at
// 2000 of 4000 ms is halfway; the steps at 2500 ms are in cycle 2 and give the third entry; the
// boolean is true in cycle 1. The int ramp at 1100 ms is 2.75, which rounds to 3.
TEST(TagSimulator, GeneratorsProduceTheirShapes)
{
    struct Case
    {
        const char *name;
        QJsonObject config;
        qint64 atMs;
        QJsonValue expected;
    };
    const std::vector<Case> cases{
        {"sine at quarter period",
         tag("s", "sine",
             {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}, {QStringLiteral("periodMs"), 4000}}),
         1000, 10.0},
        {"ramp halfway",
         tag("r", "ramp",
             {{QStringLiteral("min"), 0}, {QStringLiteral("max"), 10}, {QStringLiteral("periodMs"), 4000}}),
         2000, 5.0},
        {"step third cycle",
         tag("st", "step", {{QStringLiteral("steps"), QJsonArray{1, 2, 3}}, {QStringLiteral("periodMs"), 1000}}), 2500,
         3},
        {"boolean odd cycle", tag("b", "boolean", {{QStringLiteral("periodMs"), 1000}}), 1500, true},
        {"int rounds",
         tag("i", "ramp",
             {{QStringLiteral("min"), 0},
              {QStringLiteral("max"), 10},
              {QStringLiteral("periodMs"), 4000},
              {QStringLiteral("dataType"), QStringLiteral("int")}}),
         1100, 3.0},
    };
    for (const Case &c : cases) {
        // A new simulator for each case, so no sample time or value carries over. The fixed random
        // source keeps the results repeatable.
        TagSimulator sim([] { return 0.5; });
        const QJsonObject device{{QStringLiteral("id"), QStringLiteral("d")},
                                 {QStringLiteral("projectId"), QStringLiteral("p")},
                                 {QStringLiteral("tags"), QJsonArray{c.config}}};
        ASSERT_TRUE(sim.load(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}}).ok()) << c.name;
        const auto samples = sim.advance(c.atMs);
        // The first advance() yields a sample for the tag whatever the time, so no warm-up call is
        // needed.
        ASSERT_EQ(samples.size(), 1) << c.name;
        // JSON has one number type, so isDouble() is also true for the step case's integer 3. Only
        // the boolean case takes the exact comparison.
        if (c.expected.isDouble())
            EXPECT_NEAR(samples.first().value.toDouble(), c.expected.toDouble(), 1e-9) << c.name;
        else
            EXPECT_EQ(samples.first().value, c.expected) << c.name;
    }
}

TEST(TagSimulator, RandomWalkStaysInRangeAndRatesAreHonoured)
{
    // The same draw each time keeps pushing the walk in one way, so with steps of up to 30 it
    // would soon leave 0..100 if nothing held it. No min or max is given, so the checks below rely
    // on the default range.
    double r = 0.99;
    TagSimulator sim([&] { return r; });
    const QJsonObject device{
        {QStringLiteral("id"), QStringLiteral("d")},
        {QStringLiteral("projectId"), QStringLiteral("p")},
        {QStringLiteral("tags"),
         QJsonArray{tag("w", "randomWalk", {{QStringLiteral("stepSize"), 30}, {QStringLiteral("intervalMs"), 500}})}}};
    ASSERT_TRUE(sim.load(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}}).ok());
    int produced = 0;
    // Fifty calls, 100 ms apart, against an interval of 500 ms: samples fall due at 0, 500 and so
    // on up to 4500, which makes 10. Calling more often than the interval must not produce more.
    for (qint64 t = 0; t < 5000; t += 100) {
        for (const auto &s : sim.advance(t)) {
            ++produced;
            EXPECT_LE(s.value.toDouble(), 100.0);
            EXPECT_GE(s.value.toDouble(), 0.0);
        }
    }
    EXPECT_EQ(produced, 10);
}

// Most cases put a valid device before the bad one. A loader that stored devices as it read them
// would leave d1 behind, and the empty device list below would catch it.
TEST(TagSimulator, BadConfigurationIsRefusedWhole)
{
    struct Case
    {
        const char *name;
        QJsonArray devices;
    };
    const QJsonObject good{{QStringLiteral("id"), QStringLiteral("d1")},
                           {QStringLiteral("projectId"), QStringLiteral("p")},
                           {QStringLiteral("tags"), QJsonArray{tag("t1", "sine")}}};
    // Wraps one tag in an otherwise valid device, so that the tag is the only reason for the
    // refusal. The duplicate case shows that tag ids must be unique across devices, not just
    // within one.
    auto deviceWith = [](const QJsonObject &t) {
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("d2")},
                           {QStringLiteral("projectId"), QStringLiteral("p")},
                           {QStringLiteral("tags"), QJsonArray{t}}};
    };
    const std::vector<Case> cases{
        {"unknown generator", {good, deviceWith(tag("t2", "chaos"))}},
        {"min above max",
         {good, deviceWith(tag("t2", "sine", {{QStringLiteral("min"), 5}, {QStringLiteral("max"), 1}}))}},
        {"zero interval", {good, deviceWith(tag("t2", "sine", {{QStringLiteral("intervalMs"), 0}}))}},
        {"step without steps", {good, deviceWith(tag("t2", "step"))}},
        {"duplicate tag id", {good, deviceWith(tag("t1", "sine"))}},
        {"device without project", {QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}}}},
    };
    for (const Case &c : cases) {
        TagSimulator sim([] { return 0.5; });
        EXPECT_FALSE(sim.load(QJsonObject{{QStringLiteral("devices"), c.devices}}).ok()) << c.name;
        EXPECT_TRUE(sim.devices(QStringLiteral("p")).isEmpty()) << c.name;
    }
}

} // namespace
