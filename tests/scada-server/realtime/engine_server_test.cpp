/*
 * Drives the Engine.IO server directly, with fake poll replies and fake WebSocket peers instead of
 * a network, and checks what it answers and which sessions survive. The fixture's handlers write
 * openings, messages and closings to one log in the order they happen, and a virtual clock
 * replaces waiting. Requests go in through poll or attachWebSocket; a session begins with a
 * handshake, and its sid has to accompany later polling requests. Packets start with a type digit:
 * 0 open, 2 ping, 3 pong, 4 message, 5 upgrade, 6 noop. One test puts the HTTP endpoint in front
 * of the engine to check decisions made from the request head.
 */
#include "core/base/virtual_clock.h"
#include "scada-server/realtime/engine_server.h"
#include "scada-server/realtime/realtime_endpoint.h"
#include "server_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::server::realtime;
using namespace velmora::server::realtime::testing;

namespace {

// Without a sid the query asks for a new session, so the parameter is left out rather than sent
// empty.
QUrlQuery query(const QString &transport, const QByteArray &sid = {})
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    q.addQueryItem(QStringLiteral("transport"), transport);
    if (!sid.isEmpty())
        q.addQueryItem(QStringLiteral("sid"), QString::fromLatin1(sid));
    return q;
}

class EngineServerTest : public ::testing::Test
{
protected:
    EngineServerTest() : engine(options(), clock)
    {
        EngineServer::Handlers handlers;
        handlers.onOpen = [this](const QByteArray &sid) {
            log << QStringLiteral("open");
            lastSid = sid;
        };
        handlers.onMessage = [this](const QByteArray &, const QByteArray &m) {
            log << QStringLiteral("message:") + QString::fromUtf8(m);
        };
        handlers.onClose = [this](const QByteArray &, const QString &reason) {
            log << QStringLiteral("close:") + reason;
        };
        engine.setHandlers(handlers);
    }
    static EngineServer::Options options()
    {
        EngineServer::Options o;
        // Small enough to exceed with short test data: a body of 65 bytes is refused, and two
        // messages of 40 bytes do not fit in one answer.
        o.maxPayload = 64;
        return o;
    }
    // The reply is shared because the engine may hold a read open and answer it later; the test
    // keeps its own pointer to look at it then.
    std::shared_ptr<FakePollReply> poll(const QByteArray &method, const QUrlQuery &q, const QByteArray &body = {})
    {
        auto reply = std::make_shared<FakePollReply>();
        engine.handlePolling(method, q, body, reply);
        return reply;
    }
    QByteArray handshakeByPolling()
    {
        auto reply = poll("GET", query(QStringLiteral("polling")));
        EXPECT_EQ(reply->status, 200);
        // The first character is the packet type, so the handshake JSON starts at the second.
        auto handshake = parseEngineHandshake(QByteArrayView(reply->body).sliced(1));
        EXPECT_TRUE(handshake.ok());
        return handshake.value().sid;
    }

    // Declared before the engine, whose constructor takes it, so it exists first and is destroyed
    // last.
    VirtualClock clock;
    EngineServer engine;
    QStringList log;
    QByteArray lastSid;
};

TEST_F(EngineServerTest, PollingHandshakeHeldReadAndWrites)
{
    auto reply = poll("GET", query(QStringLiteral("polling")));
    ASSERT_EQ(reply->status, 200);
    ASSERT_TRUE(reply->body.startsWith('0'));
    const auto handshake = parseEngineHandshake(QByteArrayView(reply->body).sliced(1)).value();
    EXPECT_EQ(handshake.upgrades, QStringList{QStringLiteral("websocket")});
    EXPECT_EQ(handshake.maxPayload, 64);

    // With nothing to deliver, the read stays open. The first send answers it with "a" alone, and
    // "b" waits for the next read.
    auto held = poll("GET", query(QStringLiteral("polling"), handshake.sid));
    EXPECT_FALSE(held->answered);
    engine.send(handshake.sid, "a");
    engine.send(handshake.sid, "b");
    EXPECT_EQ(held->body, QByteArray("4a"));
    auto next = poll("GET", query(QStringLiteral("polling"), handshake.sid));
    EXPECT_EQ(next->body, QByteArray("4b"));

    // The byte 0x1e separates the packets of one payload. The literal is split in two because
    // "\x1e4y" would take the 4 as part of the hex escape.
    auto post = poll("POST", query(QStringLiteral("polling"), handshake.sid),
                     QByteArray("4x\x1e"
                                "4y"));
    EXPECT_EQ(post->body, QByteArray("ok"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("open"), QStringLiteral("message:x"), QStringLiteral("message:y")}));
}

TEST_F(EngineServerTest, PollingPayloadsRespectTheLimitAndSurviveAVanishedReader)
{
    const QByteArray sid = handshakeByPolling();
    auto gone = poll("GET", query(QStringLiteral("polling"), sid));
    // The reader has gone while its read is held. Neither message may be written to it, or that
    // message would be lost.
    gone->connected = false;
    const QByteArray chunk(40, 'z');
    engine.send(sid, chunk);
    engine.send(sid, chunk);
    EXPECT_FALSE(gone->answered);
    // Framed, each message is 41 bytes, and two with a separator make 83, over the limit of 64. So
    // each read gets one message, in the order sent.
    auto first = poll("GET", query(QStringLiteral("polling"), sid));
    auto second = poll("GET", query(QStringLiteral("polling"), sid));
    EXPECT_EQ(first->body, QByteArray("4") + chunk);
    EXPECT_EQ(second->body, QByteArray("4") + chunk);
}

TEST_F(EngineServerTest, RefusedRequests)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        QUrlQuery query;
        QByteArray body;
        int status;
    };
    const QByteArray sid = handshakeByPolling();
    QUrlQuery oldProtocol = query(QStringLiteral("polling"));
    // Adding an item does not replace one with the same key, so the old value is removed first;
    // otherwise the query would carry both 4 and 3.
    oldProtocol.removeAllQueryItems(QStringLiteral("EIO"));
    oldProtocol.addQueryItem(QStringLiteral("EIO"), QStringLiteral("3"));
    // Each case breaks one rule. The body "40" is well formed and fails only because a handshake
    // must be a GET. The last case uses the live session and is one byte over the limit, which
    // gives 413 rather than 400.
    const std::vector<Case> cases{
        {"unknown session", "GET", query(QStringLiteral("polling"), "nope"), {}, 400},
        {"old protocol", "GET", oldProtocol, {}, 400},
        {"unknown transport", "GET", query(QStringLiteral("flash")), {}, 400},
        {"handshake by POST", "POST", query(QStringLiteral("polling")), "40", 400},
        {"payload over the limit", "POST", query(QStringLiteral("polling"), sid), QByteArray(65, '4'), 413},
    };
    for (const Case &c : cases)
        EXPECT_EQ(poll(c.method, c.query, c.body)->status, c.status) << c.name;
    // The oversized payload ended that session.
    EXPECT_FALSE(engine.hasSession(sid));
}

TEST_F(EngineServerTest, APollingClientThatNeverReadsIsClosed)
{
    EngineServer::Options small = options();
    // The loop below queues 100 messages of 50 bytes, 5000 in all, which is far more than this
    // bound while no read collects them.
    small.maxBufferedBytes = 1000;
    EngineServer bounded(small, clock);
    QByteArray closedSid;
    // The handlers are given in the order open, message, close. The first two are left empty, as
    // only the closing matters here.
    bounded.setHandlers({{}, {}, [&](const QByteArray &sid, const QString &) { closedSid = sid; }});
    auto reply = std::make_shared<FakePollReply>();
    bounded.handlePolling("GET", query(QStringLiteral("polling")), {}, reply);
    const QByteArray sid = parseEngineHandshake(QByteArrayView(reply->body).sliced(1)).value().sid;
    for (int i = 0; i < 100; ++i)
        bounded.send(sid, QByteArray(50, 'x'));
    // The session is checked only after the clock has moved, so the engine is free to close it
    // later than inside send.
    clock.advance(1);
    EXPECT_FALSE(bounded.hasSession(sid));
    EXPECT_EQ(closedSid, sid);
}

TEST_F(EngineServerTest, PollingBodiesAreReadOnlyForKnownSessions)
{
    const QByteArray sid = handshakeByPolling();
    RealtimeEndpoint endpoint(engine, options().maxPayload);
    velmora::server::HttpRequest head;
    head.method = "POST";
    head.rawPath = "/socket.io/";
    head.query = query(QStringLiteral("polling"), "no-such-session");
    // The decision is made from the head alone, so a request with an unknown sid is refused before
    // its body is read.
    const velmora::server::HeadVerdict stranger = endpoint.inspectHead(head, 10);
    // Has to stop the test on failure, because the next line reads the refusal.
    ASSERT_TRUE(stranger.refusal.has_value());
    EXPECT_EQ(stranger.refusal->status, 400);
    head.query = query(QStringLiteral("polling"), sid);
    const velmora::server::HeadVerdict known = endpoint.inspectHead(head, 10);
    EXPECT_FALSE(known.refusal.has_value());
    EXPECT_EQ(known.maxBodyBytes, options().maxPayload);
}

TEST_F(EngineServerTest, MalformedPayloadEndsOnlyThatSession)
{
    const QByteArray sid = handshakeByPolling();
    const QByteArray other = handshakeByPolling();
    // No packet type is 9, so the payload cannot be parsed. The second session shows that the
    // damage stays with the sender.
    EXPECT_EQ(poll("POST", query(QStringLiteral("polling"), sid), "9garbage")->status, 400);
    EXPECT_FALSE(engine.hasSession(sid));
    EXPECT_TRUE(engine.hasSession(other));
}

TEST_F(EngineServerTest, HeartbeatClosesSilentSessions)
{
    auto peer = std::make_shared<FakePeer>();
    // A WebSocket without a sid opens a session of its own, with no polling before it.
    engine.attachWebSocket(query(QStringLiteral("websocket")), peer);
    ASSERT_EQ(log, QStringList{QStringLiteral("open")});
    clock.advance(25000);
    EXPECT_EQ(peer->texts.back(), QByteArray("2"));
    engine.webSocketText(peer.get(), "3");
    // The pong at 25000 keeps the session alive. The next ping falls at 50000 and may go
    // unanswered for 20000, so the session still exists at 69999 and is closed at 70000.
    clock.advance(25000 + 19999);
    EXPECT_TRUE(engine.hasSession(lastSid));
    clock.advance(1);
    EXPECT_FALSE(engine.hasSession(lastSid));
    EXPECT_EQ(log.last(), QStringLiteral("close:ping timeout"));
    EXPECT_TRUE(peer->closed);
}

TEST_F(EngineServerTest, UpgradeProbeMovesTheSessionToWebSocket)
{
    const QByteArray sid = handshakeByPolling();
    auto held = poll("GET", query(QStringLiteral("polling"), sid));
    auto peer = std::make_shared<FakePeer>();
    // The sid ties this socket to the existing session as a candidate; polling remains the
    // transport until the client sends "5".
    engine.attachWebSocket(query(QStringLiteral("websocket"), sid), peer);
    engine.webSocketText(peer.get(), "2probe");
    EXPECT_EQ(peer->texts, std::vector<QByteArray>{"3probe"});
    EXPECT_EQ(held->body, QByteArray("6")); // released so the client can pause polling
    engine.send(sid, "queued");
    // A read started before the client paused is released too; the data waits for the switch.
    EXPECT_EQ(poll("GET", query(QStringLiteral("polling"), sid))->body, QByteArray("6"));
    // Completes the switch, and the message held back during the probe goes out on the socket at
    // once.
    engine.webSocketText(peer.get(), "5");
    EXPECT_EQ(engine.transportOf(sid), QStringLiteral("websocket"));
    EXPECT_EQ(peer->texts.back(), QByteArray("4queued"));
    engine.webSocketText(peer.get(), "4hello");
    EXPECT_EQ(log.last(), QStringLiteral("message:hello"));
    // Polling is over for this session.
    EXPECT_EQ(poll("GET", query(QStringLiteral("polling"), sid))->status, 400);
    // The socket is now the session's only transport, so losing it ends the session, unlike the
    // loss of a socket that was never switched to.
    engine.webSocketClosed(peer.get());
    EXPECT_EQ(log.last(), QStringLiteral("close:transport close"));
}

TEST_F(EngineServerTest, FailedProbeKeepsPolling)
{
    const QByteArray sid = handshakeByPolling();
    auto peer = std::make_shared<FakePeer>();
    engine.attachWebSocket(query(QStringLiteral("websocket"), sid), peer);
    // The socket closes before any "5" was sent, so the session still belongs to polling and
    // messages keep arriving there.
    engine.webSocketClosed(peer.get());
    EXPECT_TRUE(engine.hasSession(sid));
    engine.send(sid, "still");
    EXPECT_EQ(poll("GET", query(QStringLiteral("polling"), sid))->body, QByteArray("4still"));
}

} // namespace
