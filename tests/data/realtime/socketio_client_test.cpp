/*
 * Runs the real Socket.IO client against a scripted transport and a virtual clock, so handshakes,
 * timeouts and retries happen without a network or real waiting. The client asks the factory for a
 * new transport per connection attempt; the test speaks as the server on the newest one and
 * advances the clock to fire timers. What the channel reports is collected as text in a log, and
 * frames the client sends stay with the transport that carried them. Frames are written as on the
 * wire: "40" is an engine message (4) holding a socket connect (0).
 */
#include "core/base/virtual_clock.h"
#include "data/realtime/socketio_client.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;

namespace {

// A transport the test speaks for: it records what the client sends and
// delivers what "the server" says.
class ScriptedTransport final : public EngineTransport
{
public:
    QString name() const override { return QStringLiteral("websocket"); }
    void open(const QUrl &url) override { openedUrl = url; }
    void setSid(const QByteArray &) override {}
    void send(std::vector<QByteArray> packets) override
    {
        for (auto &p : packets)
            sent.push_back(std::move(p));
    }
    // Reports the pause as complete at once, since no request can be under way here.
    void pause(std::function<void()> onPaused) override { onPaused(); }
    void close() override { closed = true; }

    // The frame must be a valid engine packet, because the decoded value is taken without a check.
    // Bad content for the client belongs behind a valid type character.
    void server(const QByteArray &frame) { m_handlers.onPacket(decodeEnginePacket(frame).takeValue()); }
    // The engine's opening packet. The list of upgrades is empty, so the client stays on this
    // transport; the two intervals can be shortened to test the ping timeout.
    void handshake(int pingInterval = 25000, int pingTimeout = 20000)
    {
        server(QByteArray("0{\"sid\":\"s1\",\"upgrades\":[],\"pingInterval\":") + QByteArray::number(pingInterval)
               + ",\"pingTimeout\":" + QByteArray::number(pingTimeout) + ",\"maxPayload\":100000}");
    }
    // Reports a transport error. It serves both for an attempt that is refused and for a
    // connection that breaks later.
    void refuse(const QString &why) { m_handlers.onError(why); }

    QUrl openedUrl;
    std::vector<QByteArray> sent;
    bool closed = false;
};

class SocketIoClientTest : public ::testing::Test
{
protected:
    SocketIoClientTest()
    {
        SocketIoClient::Options options;
        options.engine.serverUrl = QUrl(QStringLiteral("http://127.0.0.1:4000"));
        options.engine.transports = {QStringLiteral("websocket")};
        client = std::make_unique<SocketIoClient>(options, clock);
        // The client owns the transport it gets back, and the test keeps a plain pointer to it.
        // The time of creation is stored relative to the start, which lets a test check the retry
        // delays.
        client->setTransportFactory([this](const QString &) {
            auto t = std::make_unique<ScriptedTransport>();
            transports.push_back(t.get());
            openedAt.push_back(clock.nowMs() - start);
            return t;
        });
        channel = client->channel();
        RealtimeChannel::Handlers handlers;
        handlers.onConnect = [this](const QString &sid) { log << QStringLiteral("connect ") + sid; };
        handlers.onConnectError = [this](const QString &m, const QJsonValue &) {
            log << QStringLiteral("connect_error ") + m;
        };
        handlers.onDisconnect = [this](const QString &r) { log << QStringLiteral("disconnect ") + r; };
        handlers.onEvent = [this](const QString &e, const QJsonValue &, const RealtimeChannel::AckResponder &ack) {
            log << QStringLiteral("event ") + e;
            // The responder is set when the server asked for an answer, so it has to be tested
            // before the call.
            if (ack)
                ack(QJsonArray{QStringLiteral("ok")});
        };
        channel->setHandlers(handlers);
        channel->setAuthProvider([this] {
            // Counts the calls, so the token tells which request for credentials produced a frame:
            // t1 first, then t2.
            return QJsonObject{{QStringLiteral("token"), QStringLiteral("t%1").arg(++authCalls)}};
        });
    }

    ScriptedTransport &last() { return *transports.back(); }
    // The order is fixed by the protocol: the engine handshake first, then the namespace connect,
    // which the server confirms with its own "40" packet.
    void connectFully()
    {
        channel->open();
        last().handshake();
        last().server("40{\"sid\":\"n1\"}");
    }

    VirtualClock clock;
    // Read from the clock during construction, so the clock has to be declared before this member.
    // The client, too, is given the clock.
    const qint64 start = clock.nowMs();
    std::unique_ptr<SocketIoClient> client;
    SocketIoChannel *channel = nullptr;
    std::vector<ScriptedTransport *> transports;
    std::vector<qint64> openedAt;
    QStringList log;
    int authCalls = 0;
};

TEST_F(SocketIoClientTest, HandshakeSendsAFreshAuthPayloadEachAttempt)
{
    channel->open();
    EXPECT_EQ(last().openedUrl.query(), QStringLiteral("EIO=4&transport=websocket"));
    EXPECT_EQ(last().openedUrl.path(), QStringLiteral("/socket.io/"));
    last().handshake();
    EXPECT_EQ(last().sent, std::vector<QByteArray>{"40{\"token\":\"t1\"}"});
    last().server("40{\"sid\":\"n1\"}");
    EXPECT_TRUE(channel->isConnected());
    last().refuse(QStringLiteral("transport error"));
    clock.advance(ReconnectBackoff::RECONNECT_DELAY_MS);
    last().handshake();
    // last() is now the second transport, whose list started empty, so the single frame in it is
    // the new connect with t2. The server does not confirm it, which is why the log has just one
    // connect.
    EXPECT_EQ(last().sent, std::vector<QByteArray>{"40{\"token\":\"t2\"}"});
    EXPECT_EQ(log, (QStringList{QStringLiteral("connect n1"), QStringLiteral("disconnect transport error")}));
}

TEST_F(SocketIoClientTest, ReconnectionDelaysGrowToTheCap)
{
    channel->open();
    for (int i = 0; i < 6; ++i) {
        last().refuse(QStringLiteral("refused"));
        // 20000 is longer than the largest delay of 10000, so each retry has opened before the
        // next refusal. Refusal number i, counted from 0, therefore falls at i * 20000, and the
        // expected times below are that moment plus the delay.
        clock.advance(20000);
    }
    // Attempts at 0, then +1000, +2000, +4000, +8000, +10000 after each failure (random 0.5: no spread).
    EXPECT_EQ(log.count(QStringLiteral("connect_error refused")), 6);
    ASSERT_GE(openedAt.size(), 6u);
    EXPECT_EQ(openedAt[1], 1000);
    EXPECT_EQ(openedAt[2], 20000 + 2000);
    EXPECT_EQ(openedAt[3], 40000 + 4000);
    EXPECT_EQ(openedAt[4], 60000 + 8000);
    EXPECT_EQ(openedAt[5], 80000 + 10000);
}

TEST_F(SocketIoClientTest, SilentServerIsDetected)
{
    struct Case
    {
        const char *name;
        bool handshake;
        qint64 silence;
        const char *reason;
    };
    const std::vector<Case> cases{
        {"no handshake", false, EngineClient::OPEN_TIMEOUT_MS, "connect_error timeout"},
        {"no ping", true, 300 + 200, "disconnect ping timeout"},
    };
    for (const Case &c : cases) {
        // The cases share one client and one clock; clearing the log and closing the channel at
        // the end keep them apart.
        SetUp();
        log.clear();
        channel->open();
        if (c.handshake) {
            last().handshake(300, 200);
            last().server("40{\"sid\":\"n1\"}");
            clock.advance(250);
            last().server("2");
            EXPECT_EQ(last().sent.back(), QByteArray("3")) << c.name;
            // The ping at 250 starts the wait anew, and 300 + 200 = 500 ms of silence are allowed
            // from there. At 499 the channel is still connected, and one more millisecond ends it.
            clock.advance(c.silence - 1);
            EXPECT_TRUE(channel->isConnected()) << c.name;
            clock.advance(1);
        } else {
            clock.advance(c.silence);
        }
        EXPECT_EQ(log.last(), QLatin1String(c.reason)) << c.name;
        const auto before = transports.size();
        // The longest delay is enough for the retry to open, and exactly one new transport may
        // appear in that time.
        clock.advance(ReconnectBackoff::RECONNECT_DELAY_MAX_MS);
        EXPECT_EQ(transports.size(), before + 1) << c.name << ": retried";
        channel->close();
    }
}

TEST_F(SocketIoClientTest, AcknowledgementsAnswerOnce)
{
    connectFully();
    std::vector<QString> results;
    // Stores the first element of an answer, or the error text if the request failed, so a
    // callback that ran twice would show up as an extra entry.
    auto record = [&](const Result<QJsonArray> &r) { results.push_back(r ? r.value().at(0).toString() : r.error()); };
    ASSERT_TRUE(channel->emitWithAck(QStringLiteral("a"), QJsonObject(), 500, record));
    ASSERT_TRUE(channel->emitWithAck(QStringLiteral("b"), QJsonObject(), 500, record));
    ASSERT_TRUE(channel->emitWithAck(QStringLiteral("c"), QJsonObject(), 5000, record));
    // Ids count from 0, so the third request carries 2: "422" is engine message, socket event, id
    // 2. In the same way "430" below answers request 0.
    EXPECT_EQ(last().sent.back(), QByteArray("422[\"c\",{}]"));
    last().server("430[\"done\"]");
    last().server("430[\"again\"]"); // a repeated answer is ignored
    // The timeout of "b" is reached while "c", with 5000, is still waiting; "c" then fails with
    // the reason the transport was lost. The answered "a" adds nothing when its own 500 ms are
    // over.
    clock.advance(500);
    last().refuse(QStringLiteral("transport close"));
    EXPECT_EQ(results, (std::vector<QString>{QStringLiteral("done"), QStringLiteral("operation has timed out"),
                                             QStringLiteral("transport close")}));

    // The server's own request for an answer is honoured.
    clock.advance(ReconnectBackoff::RECONNECT_DELAY_MS);
    last().handshake();
    last().server("40{\"sid\":\"n2\"}");
    last().server("427[\"question\",{}]");
    // The event came with id 7, and the answer has to carry the same id: "437" is engine message,
    // acknowledgement, id 7.
    EXPECT_EQ(last().sent.back(), QByteArray("437[\"ok\"]"));
}

TEST_F(SocketIoClientTest, ServerDisconnectIsFinalAndRefusedNamespaceRetries)
{
    channel->open();
    last().handshake();
    last().server("44{\"message\":\"token_expired\"}");
    EXPECT_EQ(log.last(), QStringLiteral("connect_error token_expired"));
    // A refused namespace is tried again after the usual first delay, and the credentials are
    // requested anew, so an expired token can be replaced by t2.
    clock.advance(ReconnectBackoff::RECONNECT_DELAY_MS);
    EXPECT_EQ(last().sent.back(), QByteArray("40{\"token\":\"t2\"}"));
    last().server("40{\"sid\":\"n1\"}");
    // "41" is the server's own disconnect. Unlike a broken transport it ends the retries: a minute
    // passes without a new transport being opened.
    last().server("41");
    EXPECT_EQ(log.last(), QStringLiteral("disconnect io server disconnect"));
    EXPECT_TRUE(last().closed); // nobody needs the session any more
    const auto before = transports.size();
    clock.advance(60000);
    EXPECT_EQ(transports.size(), before);
}

TEST_F(SocketIoClientTest, MalformedFrameDropsTheSessionNotTheProgram)
{
    connectFully();
    // The leading 4 makes this a valid engine message, so it gets through the transport's
    // decoding; "garbage" then fails as a socket packet inside the client. The session is dropped
    // and a second transport follows after the normal delay.
    last().server("4garbage");
    EXPECT_EQ(log.last(), QStringLiteral("disconnect forced close"));
    clock.advance(ReconnectBackoff::RECONNECT_DELAY_MS);
    EXPECT_EQ(transports.size(), 2u);
}

} // namespace
