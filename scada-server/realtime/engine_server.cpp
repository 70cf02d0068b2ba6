/*
 * Keeps Engine.IO sessions across long-polling requests and WebSockets and carries packets between
 * them and the handlers. Input from handlePolling and webSocketText is decoded and meets in
 * onPacket; output goes through queue into the session's list, and flush sends it once a socket or
 * a held GET is there. Sessions are found by sid in m_sessions, while m_peers leads from a socket
 * back to its sid. Apart from destruction, a session leaves the map only in closeSession. A
 * handler may close the session it is called for, so code that goes on afterwards looks the sid up
 * again.
 */
#include "scada-server/realtime/engine_server.h"

#include "core/base/ids.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::server::realtime {

using namespace velmora::realtime;

// Owned through a unique_ptr in m_sessions, so its address stays put while other sessions come and
// go. Output has one list whatever the transport, which lets an upgrade carry unsent packets over
// to the socket.
struct EngineServer::Session
{
    explicit Session(velmora::Clock &clock) : pingTimer(clock), pongTimeout(clock), dropTimer(clock) {}
    QByteArray sid;
    QString transport;
    // At most one GET waits here for output; flush empties the slot when it answers.
    std::shared_ptr<PollReply> heldPoll;
    std::shared_ptr<SocketPeer> socket;
    // A second connection under test, which becomes the socket when its upgrade packet arrives.
    std::shared_ptr<SocketPeer> probe;
    std::vector<QByteArray> outgoing;
    // Sum of the packet sizes in outgoing, without the separators a polling payload adds. It has
    // to change with each push and removal, or isOverloaded misjudges the session.
    qint64 outgoingBytes = 0;
    // Also set for sessions opened directly on a WebSocket. Once true, polling requests and
    // further probes for this sid are refused.
    bool upgraded = false;
    bool probed = false; // the probe answered: reads are released until the switch
    SingleTimer pingTimer;
    SingleTimer pongTimeout;
    SingleTimer dropTimer; // running: the session is being closed for not reading
};

namespace {

QByteArray errorBody(int code, const char *message)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), QLatin1String(message)}})
        .toJson(QJsonDocument::Compact);
}

// Base36 text is plain ASCII, so the Latin-1 conversion loses nothing and matches the one applied
// to a sid read from a query.
QByteArray newSid()
{
    return ids::randomBase36(20).toLatin1();
}

} // namespace

EngineServer::EngineServer(Options options, velmora::Clock &clock) : m_options(std::move(options)), m_clock(clock) {}

// Handlers go first, so nothing torn down with the sessions can call back through them. No close
// packets are sent here and onClose is not called.
EngineServer::~EngineServer()
{
    m_handlers = {};
    m_sessions.clear();
}

QString EngineServer::transportOf(const QByteArray &sid) const
{
    auto it = m_sessions.find(sid);
    return it == m_sessions.end() ? QString() : it->second->transport;
}

// Creates a session with the handshake as its first queued packet, then runs onOpen. The caller
// attaches the poll or socket only afterwards, so messages sent from onOpen line up behind the
// handshake and the caller must flush. Returns null if onOpen closed the session.
EngineServer::Session *EngineServer::openSession(const QString &transport)
{
    auto session = std::make_unique<Session>(m_clock);
    session->sid = newSid();
    session->transport = transport;
    Session *raw = session.get();
    m_sessions.emplace(raw->sid, std::move(session));

    EngineHandshake handshake;
    handshake.sid = raw->sid;
    if (transport == QLatin1String("polling") && m_options.transports.contains(QLatin1String("websocket")))
        handshake.upgrades = QStringList{QStringLiteral("websocket")};
    handshake.pingInterval = m_options.pingInterval;
    handshake.pingTimeout = m_options.pingTimeout;
    handshake.maxPayload = m_options.maxPayload;
    raw->outgoing.push_back(encodeEnginePacket(EnginePacketType::Open, encodeEngineHandshake(handshake)));
    raw->outgoingBytes = raw->outgoing.back().size();
    schedulePing(*raw);
    const QByteArray sid = raw->sid;
    if (m_handlers.onOpen)
        m_handlers.onOpen(sid);
    // Closing frees the object behind raw, so the map is asked by the copied sid before the
    // pointer is returned.
    return m_sessions.count(sid) ? raw : nullptr;
}

EngineServer::Session *EngineServer::find(const QUrlQuery &query)
{
    auto it = m_sessions.find(query.queryItemValue(QStringLiteral("sid")).toLatin1());
    return it == m_sessions.end() ? nullptr : it->second.get();
}

// Version and transport are checked before anything else. Without a sid, a GET opens a session;
// with one, a GET collects output and a POST delivers packets.
void EngineServer::handlePolling(const QByteArray &method, const QUrlQuery &query, const QByteArray &body,
                                 std::shared_ptr<PollReply> reply)
{
    if (query.queryItemValue(QStringLiteral("EIO")) != QLatin1String("4")) {
        reply->send(400, errorBody(5, "Unsupported protocol version"));
        return;
    }
    if (query.queryItemValue(QStringLiteral("transport")) != QLatin1String("polling")
        || !m_options.transports.contains(QLatin1String("polling"))) {
        reply->send(400, errorBody(0, "Transport unknown"));
        return;
    }
    if (!query.hasQueryItem(QStringLiteral("sid"))) {
        if (method != "GET") {
            reply->send(400, errorBody(2, "Bad handshake method"));
            return;
        }
        Session *session = openSession(QStringLiteral("polling"));
        if (!session) {
            reply->send(400, errorBody(4, "Forbidden"));
            return;
        }
        session->heldPoll = std::move(reply);
        flush(*session);
        return;
    }
    Session *session = find(query);
    // After the upgrade a late poll is answered like an unknown sid, so output is not split
    // between two transports.
    if (!session || session->upgraded) {
        reply->send(400, errorBody(1, "Session ID unknown"));
        return;
    }
    if (method == "GET") {
        // A held GET whose reader has gone does not count as outstanding; the new one replaces it
        // further down.
        if (session->heldPoll && session->heldPoll->isConnected()) {
            // Two outstanding reads: the client is confused; end the session.
            reply->send(400, errorBody(3, "Bad request"));
            closeSession(session->sid, QStringLiteral("transport error"), true);
            return;
        }
        if (session->probed) {
            // Mid-upgrade the client must be able to pause polling, so reads end at once.
            reply->send(200, encodeEnginePacket(EnginePacketType::Noop));
            return;
        }
        session->heldPoll = std::move(reply);
        flush(*session);
        return;
    }
    if (method != "POST") {
        reply->send(400, errorBody(2, "Bad request"));
        return;
    }
    if (body.size() > m_options.maxPayload) {
        reply->send(413, errorBody(3, "Payload too large"));
        closeSession(session->sid, QStringLiteral("transport error"), true);
        return;
    }
    auto packets = decodeEnginePayload(body);
    if (!packets) {
        reply->send(400, errorBody(3, "Bad request"));
        closeSession(session->sid, QStringLiteral("parse error"), true);
        return;
    }
    // The POST is answered before its packets are handled, so a packet that ends the session can't
    // leave the request without a reply.
    reply->send(200, QByteArrayLiteral("ok"));
    const QByteArray sid = session->sid;
    for (EnginePacket &packet : packets.value()) {
        // Each packet may end the session, through a Close packet or the message handler. The
        // lookup catches that, and the remaining packets are dropped.
        auto it = m_sessions.find(sid);
        if (it == m_sessions.end())
            return;
        onPacket(*it->second, std::move(packet), nullptr);
    }
}

// Without a sid the request is for a new WebSocket session; with one, it must name a session still
// on polling that has no probe yet.
bool EngineServer::acceptsWebSocket(const QUrlQuery &query) const
{
    if (query.queryItemValue(QStringLiteral("EIO")) != QLatin1String("4")
        || query.queryItemValue(QStringLiteral("transport")) != QLatin1String("websocket")
        || !m_options.transports.contains(QLatin1String("websocket")))
        return false;
    if (!query.hasQueryItem(QStringLiteral("sid")))
        return true;
    auto it = m_sessions.find(query.queryItemValue(QStringLiteral("sid")).toLatin1());
    return it != m_sessions.end() && !it->second->upgraded && !it->second->probe;
}

void EngineServer::attachWebSocket(const QUrlQuery &query, std::shared_ptr<SocketPeer> peer)
{
    // Asked again because the session may have closed, upgraded or gained a probe since the
    // request was first checked.
    if (!acceptsWebSocket(query)) {
        peer->close();
        return;
    }
    if (!query.hasQueryItem(QStringLiteral("sid"))) {
        SocketPeer *raw = peer.get();
        // Registered before the open handler runs, so a message sent from it reaches the peer.
        Session *session = openSession(QStringLiteral("websocket"));
        if (!session) {
            peer->close();
            return;
        }
        // With the socket in place, the flush below sends the handshake first and then whatever
        // onOpen queued.
        session->socket = std::move(peer);
        session->upgraded = true;
        m_peers[raw] = session->sid;
        flush(*session);
        return;
    }
    Session *session = find(query);
    m_peers[peer.get()] = session->sid;
    // Only a candidate for now: the session stays on polling, and output moves to this peer after
    // its upgrade packet.
    session->probe = std::move(peer);
}

// The pointer is used as a key into m_peers, so text from a peer already removed there is ignored.
// Oversized or undecodable text ends the whole session, even when it came from a probe.
void EngineServer::webSocketText(SocketPeer *peer, const QByteArray &text)
{
    auto peerIt = m_peers.find(peer);
    if (peerIt == m_peers.end())
        return;
    auto it = m_sessions.find(peerIt->second);
    if (it == m_sessions.end())
        return;
    if (text.size() > m_options.maxPayload) {
        closeSession(it->first, QStringLiteral("transport error"), true);
        return;
    }
    auto packet = decodeEnginePacket(text);
    if (!packet) {
        closeSession(it->first, QStringLiteral("parse error"), true);
        return;
    }
    onPacket(*it->second, packet.takeValue(), peer);
}

void EngineServer::webSocketClosed(SocketPeer *peer)
{
    auto peerIt = m_peers.find(peer);
    if (peerIt == m_peers.end())
        return;
    const QByteArray sid = peerIt->second;
    m_peers.erase(peerIt);
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    if (it->second->probe.get() == peer) {
        // A failed upgrade leaves the polling session as it was.
        it->second->probe.reset();
        it->second->probed = false;
        return;
    }
    if (it->second->socket.get() == peer) {
        // Cleared before closing, so closeSession does not try to close a connection that has
        // already gone.
        it->second->socket.reset();
        closeSession(sid, QStringLiteral("transport close"), false);
    }
}

// Handles one decoded packet from either transport. A null from means it came by polling;
// otherwise it is compared with the probe, because a ping or upgrade counts only there and a
// message there is ignored until the switch.
void EngineServer::onPacket(Session &session, EnginePacket &&packet, SocketPeer *from)
{
    const bool fromProbe = from && from == session.probe.get();
    switch (packet.type) {
    case EnginePacketType::Ping:
        if (fromProbe && packet.data == "probe") {
            session.probe->sendText(encodeEnginePacket(EnginePacketType::Pong, "probe"));
            // From here on new GETs get just a noop, while output stays queued until the upgrade
            // packet flushes it to the socket. If the probe closes instead, webSocketClosed resets
            // the flag and polling delivers again.
            session.probed = true;
            // Release the held read so the client can pause polling.
            if (session.heldPoll) {
                auto held = std::move(session.heldPoll);
                held->send(200, encodeEnginePacket(EnginePacketType::Noop));
            }
        }
        break;
    case EnginePacketType::Upgrade:
        if (fromProbe) {
            // fromProbe was worked out before this move, which empties the probe slot. The flush
            // below then finds the socket and sends what piled up during the switch.
            session.socket = std::move(session.probe);
            session.transport = QStringLiteral("websocket");
            session.upgraded = true;
            if (session.heldPoll) {
                auto held = std::move(session.heldPoll);
                held->send(200, encodeEnginePacket(EnginePacketType::Noop));
            }
            flush(session);
        }
        break;
    case EnginePacketType::Pong:
        session.pongTimeout.stop();
        break;
    case EnginePacketType::Message:
        if (!fromProbe && m_handlers.onMessage)
            m_handlers.onMessage(session.sid, packet.data);
        break;
    case EnginePacketType::Close:
        closeSession(session.sid, QStringLiteral("transport close"), false);
        break;
    default:
        break;
    }
}

// Sends a ping after each interval and starts a wait for the pong. With the defaults of 25000 and
// 20000 ms, a client that never answers is closed 45 seconds after opening. The callback captures
// the sid instead of the session and re-arms only while that sid exists.
void EngineServer::schedulePing(Session &session)
{
    const QByteArray sid = session.sid;
    session.pingTimer.start(m_options.pingInterval, [this, sid] {
        auto it = m_sessions.find(sid);
        if (it == m_sessions.end())
            return;
        queue(*it->second, encodeEnginePacket(EnginePacketType::Ping));
        it->second->pongTimeout.start(m_options.pingTimeout,
                                      [this, sid] { closeSession(sid, QStringLiteral("ping timeout"), true); });
        if (m_sessions.count(sid))
            schedulePing(*m_sessions.at(sid));
    });
}

// Queues one message; an unknown sid is ignored. The limit is checked after queuing, so what a
// held GET took away at once no longer counts against the session.
void EngineServer::send(const QByteArray &sid, const QByteArray &message)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    Session &session = *it->second;
    if (session.dropTimer.active())
        return; // nothing more is kept for a session being dropped
    queue(session, encodeEnginePacket(EnginePacketType::Message, message));
    if (isOverloaded(session)) {
        qWarning().noquote() << "[realtime] session" << sid << "stopped reading; closed";
        // Not from inside this call: the sender may be walking its list of clients.
        session.dropTimer.start(0, [this, sid] { closeSession(sid, QStringLiteral("slow reader"), false); });
    }
}

void EngineServer::queue(Session &session, QByteArray encodedPacket)
{
    session.outgoingBytes += encodedPacket.size();
    session.outgoing.push_back(std::move(encodedPacket));
    flush(session);
}

// Adds the socket's own buffer because flush empties outgoing at once on a WebSocket, so a slow
// reader shows up only there. With the default limit of 4194304 bytes, exactly that many are still
// allowed and one more is too many.
bool EngineServer::isOverloaded(const Session &session) const
{
    const qint64 socketBytes = session.socket ? session.socket->bufferedBytes() : 0;
    return session.outgoingBytes + socketBytes > m_options.maxBufferedBytes;
}

// Sends queued packets if there is a way out and otherwise leaves them in place. A socket takes
// them all; a held GET takes one payload and is used up by it.
void EngineServer::flush(Session &session)
{
    if (session.outgoing.empty())
        return;
    if (session.socket) {
        for (const QByteArray &packet : session.outgoing)
            session.socket->sendText(packet);
        session.outgoing.clear();
        session.outgoingBytes = 0;
        return;
    }
    if (session.heldPoll && !session.heldPoll->isConnected())
        session.heldPoll.reset(); // the reader went away; keep the packets for the next one
    if (!session.heldPoll)
        return;
    // As many packets as fit in one payload; the rest wait for the next read.
    QByteArray payload;
    std::size_t taken = 0;
    for (; taken < session.outgoing.size(); ++taken) {
        const QByteArray &packet = session.outgoing[taken];
        // The first packet goes out whatever its size, or it would block the queue for good. With
        // a limit of 1000000, packets of 600000 and 399999 bytes fit together, as the separator
        // makes exactly 1000000; a third one waits.
        if (taken > 0 && payload.size() + 1 + packet.size() > m_options.maxPayload)
            break;
        if (taken > 0)
            payload.append(ENGINE_RECORD_SEPARATOR);
        payload.append(packet);
        session.outgoingBytes -= packet.size();
    }
    session.outgoing.erase(session.outgoing.begin(), session.outgoing.begin() + qsizetype(taken));
    auto held = std::move(session.heldPoll);
    held->send(200, payload);
}

void EngineServer::close(const QByteArray &sid, const QString &reason)
{
    closeSession(sid, reason, true);
}

// Takes the session out of the map before telling anyone, so a send or close made from onClose
// finds nothing and onClose runs once. The local pointer keeps the timers and peers alive until
// the function ends.
void EngineServer::closeSession(const QByteArray &sid, const QString &reason, bool notifyPeer)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    std::unique_ptr<Session> session = std::move(it->second);
    m_sessions.erase(it);
    session->pingTimer.stop();
    session->pongTimeout.stop();
    session->dropTimer.stop();
    const QByteArray closePacket = encodeEnginePacket(EnginePacketType::Close);
    // A held GET is answered either way, with a noop when no close packet is wanted, so the
    // request is not left hanging.
    if (session->heldPoll)
        session->heldPoll->send(200, notifyPeer ? closePacket : encodeEnginePacket(EnginePacketType::Noop));
    for (auto *peer : {session->socket.get(), session->probe.get()}) {
        if (!peer)
            continue;
        // With this entry gone, webSocketClosed ignores the disconnect that close brings about.
        m_peers.erase(peer);
        if (notifyPeer)
            peer->sendText(closePacket);
        peer->close();
    }
    if (m_handlers.onClose)
        m_handlers.onClose(sid, reason);
}

} // namespace velmora::server::realtime
