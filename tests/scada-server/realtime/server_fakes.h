/*
 * Stands in for the network and the token check, so that the realtime server can be tested within
 * one process. A test joins with a named token, sends frames built by sioFrame() into the engine,
 * and reads back what the peer recorded through receivedEvents(). The fake peer stores raw frames,
 * and decoding waits until a test asks, so clearing `texts` is how a test forgets earlier traffic.
 * The verifier's token names decide who the peer is and what it may do.
 */
#pragma once

#include "../qstring_print.h"
#include "protocol/engineio_packet.h"
#include "protocol/socketio_packet.h"
#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/realtime/engine_server.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <memory>

namespace velmora::server::realtime::testing {

// Answers a long poll once: after send() it reports itself as no longer connected, as a finished
// HTTP request would. Clearing `connected` imitates a client that left before the answer.
struct FakePollReply final : PollReply
{
    void send(int s, const QByteArray &b) override
    {
        status = s;
        body = b;
        answered = true;
    }
    bool isConnected() const override { return connected && !answered; }
    int status = 0;
    QByteArray body;
    bool answered = false;
    bool connected = true;
};

// Closing only sets a flag. The engine is not told, so a test that wants the client to go away
// calls webSocketClosed() itself, and frames sent after the close would still be recorded.
struct FakePeer final : SocketPeer
{
    void sendText(const QByteArray &text) override
    {
        texts.push_back(text);
        // At 0 the network takes everything and the figure stays 0. Once a test sets it above 0 it
        // grows with each frame: 1000 held and a frame of 50 make 1050.
        if (buffered > 0)
            buffered += text.size(); // a stalled network keeps what it is given
    }
    void close() override { closed = true; }
    qint64 bufferedBytes() const override { return buffered; }
    std::vector<QByteArray> texts;
    bool closed = false;
    qint64 buffered = 0; // what a real socket would still hold
};

// Tokens by name: "admin" may do everything, "writer" may write tags, "viewer"
// may not, "expired" has expired.
class FakeVerifier final : public AccessVerifier
{
public:
    Result<AccessIdentity> verifyAccessToken(const QString &token) const override
    {
        // Checked before the names, so a test can expire a working token in mid-session by adding
        // it to the list. The two failures differ only in their text, and the tests expect a
        // different reason for each, so keep the wording.
        if (expiredTokens.contains(token))
            return Result<AccessIdentity>::failure(QStringLiteral("Access token expired"));
        if (token == QLatin1String("admin"))
            return AccessIdentity{3, QStringLiteral("carl"), QStringLiteral("admin"), {QStringLiteral("*:*")}, {}};
        if (token == QLatin1String("writer"))
            return AccessIdentity{
                1, QStringLiteral("ann"), QStringLiteral("user"), {QStringLiteral("datatag:write")}, {}};
        if (token == QLatin1String("viewer"))
            return AccessIdentity{
                2, QStringLiteral("bob"), QStringLiteral("viewer"), {QStringLiteral("project:view")}, {}};
        return Result<AccessIdentity>::failure(QStringLiteral("Invalid access token"));
    }
    QStringList expiredTokens{QStringLiteral("expired")};
};

// Socket.IO frames as a WebSocket client would send them.
inline QByteArray sioFrame(const velmora::realtime::SocketPacket &packet)
{
    // Two layers: the Socket.IO packet becomes the data of an Engine.IO message. receivedEvents()
    // undoes them in the opposite order.
    return velmora::realtime::encodeEnginePacket(velmora::realtime::EnginePacketType::Message,
                                                 velmora::realtime::encodeSocketPacket(packet));
}

// Fake peers don't answer heartbeats; keep them out of the way.
inline EngineServer::Options quietEngineOptions()
{
    EngineServer::Options o;
    // One day, 86,400,000 ms, which still fits a 32-bit int. The tests advance the clock by far
    // less. Other options keep their defaults, and the buffering test relies on that.
    o.pingInterval = 24 * 3600 * 1000;
    return o;
}

// A WebSocket peer that has connected to `nsp` with `token` in its handshake.
inline std::shared_ptr<FakePeer> joinOverWebSocket(EngineServer &engine, const QString &nsp, const QString &token)
{
    auto peer = std::make_shared<FakePeer>();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    q.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    // Attaching opens the Engine.IO session only. The namespace is joined by the CONNECT packet
    // that follows, whose payload carries the token.
    engine.attachWebSocket(q, peer);
    engine.webSocketText(peer.get(),
                         sioFrame(velmora::realtime::SocketPacket{velmora::realtime::SocketPacketType::Connect, nsp,
                                                                  std::nullopt,
                                                                  QJsonObject{{QStringLiteral("token"), token}}}));
    return peer;
}

// Decodes the Socket.IO events a fake peer received: "name payload-json".
inline QStringList receivedEvents(const FakePeer &peer)
{
    QStringList out;
    for (const QByteArray &text : peer.texts) {
        auto engine = velmora::realtime::decodeEnginePacket(text);
        // Engine.IO's own packets, such as the opening one, carry no Socket.IO data. They are
        // skipped along with frames that do not decode, so a malformed frame shows up as a missing
        // event.
        if (!engine || engine.value().type != velmora::realtime::EnginePacketType::Message)
            continue;
        auto packet = velmora::realtime::decodeSocketPacket(engine.value().data);
        if (!packet)
            continue;
        const auto &p = packet.value();
        // An event's data is an array of name and payload: ["pong",{"timestamp":5}] comes out as
        // pong {"timestamp":5}. For a refused connect the data is an object, so this array is
        // empty and that case reads the data itself. A missing payload, or one that is not an
        // object, prints as {}.
        const QJsonArray data = p.data.toArray();
        switch (p.type) {
        case velmora::realtime::SocketPacketType::Event:
            out << data.at(0).toString() + QLatin1Char(' ')
                       + QString::fromUtf8(QJsonDocument(data.at(1).toObject()).toJson(QJsonDocument::Compact));
            break;
        case velmora::realtime::SocketPacketType::Ack:
            // An acknowledgement answers a numbered request, so its id is read without a check.
            // Only the first argument is shown.
            out << QStringLiteral("ack%1 ").arg(*p.id)
                       + QString::fromUtf8(QJsonDocument(data.at(0).toObject()).toJson(QJsonDocument::Compact));
            break;
        case velmora::realtime::SocketPacketType::Connect:
            out << QStringLiteral("CONNECT");
            break;
        case velmora::realtime::SocketPacketType::ConnectError:
            out << QStringLiteral("CONNECT_ERROR ") + p.data.toObject().value(QLatin1String("message")).toString();
            break;
        case velmora::realtime::SocketPacketType::Disconnect:
            out << QStringLiteral("DISCONNECT");
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace velmora::server::realtime::testing
