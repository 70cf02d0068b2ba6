/*
 * Turns the messages of Engine.IO sessions into Socket.IO sockets and hands their events to the
 * handlers registered for a namespace. The constructor hooks into the engine, onMessage decodes
 * and routes what arrives, and emitTo and disconnect answer through send. m_sockets and
 * m_bySession hold the same sockets keyed from two sides, so code that adds or removes one must
 * update both. Namespaces have to be registered before clients connect, since a CONNECT to an
 * unknown one is refused.
 */
#include "scada-server/realtime/socketio_server.h"

#include "core/base/ids.h"

namespace velmora::server::realtime {

using namespace velmora::realtime;

SocketIoServer::SocketIoServer(EngineServer &engine, qint64 connectTimeoutMs) :
    m_engine(engine),
    m_connectTimeoutMs(connectTimeoutMs)
{
    EngineServer::Handlers handlers;
    handlers.onOpen = [this](const QByteArray &sid) { onOpen(sid); };
    handlers.onMessage = [this](const QByteArray &sid, const QByteArray &message) { onMessage(sid, message); };
    handlers.onClose = [this](const QByteArray &sid, const QString &reason) { onClose(sid, reason); };
    m_engine.setHandlers(std::move(handlers));
}

SocketIoServer::~SocketIoServer()
{
    // The engine is held by reference and its handlers capture this; clearing them keeps it from
    // calling into a destroyed object.
    m_engine.setHandlers({});
}

void SocketIoServer::onOpen(const QByteArray &sid)
{
    auto timer = std::make_unique<velmora::SingleTimer>(m_engine.clock());
    // The sid is captured by value because the timer fires after onOpen has returned. A first
    // admission or the session's close erases the entry.
    timer->start(m_connectTimeoutMs, [this, sid] { m_engine.close(sid, QStringLiteral("connect timeout")); });
    m_awaitingConnect[sid] = std::move(timer);
}

void SocketIoServer::addNamespace(const QString &nsp, Namespace handlers)
{
    m_namespaces[nsp] = std::move(handlers);
}

QList<SocketIoServer::SocketId> SocketIoServer::sockets(const QString &nsp) const
{
    QList<SocketId> out;
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it) {
        if (it->nsp == nsp)
            out.append(it.key());
    }
    return out;
}

void SocketIoServer::send(const QByteArray &sid, const SocketPacket &packet)
{
    m_engine.send(sid, encodeSocketPacket(packet));
}

bool SocketIoServer::emitTo(const SocketId &socket, const QString &event, const QJsonValue &payload)
{
    auto it = m_sockets.constFind(socket);
    if (it == m_sockets.cend())
        return false;
    send(it->sid, makeEventPacket(it->nsp, event, payload));
    return true;
}

void SocketIoServer::disconnect(const SocketId &socket)
{
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return;
    // Copied because erase invalidates the iterator while sid and nsp are still needed. Both maps
    // are updated before the handler runs, so isConnected is already false inside onDisconnect.
    const SocketInfo info = it.value();
    m_sockets.erase(it);
    m_bySession[info.sid].remove(info.nsp);
    send(info.sid, SocketPacket{SocketPacketType::Disconnect, info.nsp, std::nullopt, QJsonValue()});
    auto ns = m_namespaces.find(info.nsp);
    if (ns != m_namespaces.end() && ns->second.onDisconnect)
        ns->second.onDisconnect(socket, QStringLiteral("server namespace disconnect"));
}

void SocketIoServer::onMessage(const QByteArray &sid, const QByteArray &message)
{
    auto decoded = decodeSocketPacket(message);
    if (!decoded) {
        // A peer that speaks garbage loses its session, not the server.
        m_engine.close(sid, QStringLiteral("parse error"));
        return;
    }
    SocketPacket packet = decoded.takeValue();
    auto ns = m_namespaces.find(packet.nsp);
    // Empty when this session holds no socket in the namespace. A non-empty id also proves ns
    // valid, as ids are stored only after a successful lookup, which is why the later cases use ns
    // unchecked.
    const SocketId socket = m_bySession.value(sid).value(packet.nsp);

    switch (packet.type) {
    case SocketPacketType::Connect: {
        if (ns == m_namespaces.end()) {
            send(sid, SocketPacket{SocketPacketType::ConnectError, packet.nsp, std::nullopt,
                                   QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid namespace")}}});
            return;
        }
        if (!socket.isEmpty())
            return;
        // The id exists before admission so that admit can file its findings under it. A refused
        // id is never stored, and a connect timer still pending keeps running, so the client may
        // try again until it fires.
        const SocketId id = ids::randomBase36(20);
        const Status admitted = ns->second.admit ? ns->second.admit(id, packet.data.toObject()) : Status();
        if (!admitted) {
            send(sid, SocketPacket{SocketPacketType::ConnectError, packet.nsp, std::nullopt,
                                   QJsonObject{{QStringLiteral("message"), admitted.error()}}});
            return;
        }
        m_sockets.insert(id, SocketInfo{sid, packet.nsp});
        m_bySession[sid].insert(packet.nsp, id);
        m_awaitingConnect.erase(sid);
        // CONNECT goes out before onConnect runs, so events the handler emits follow it.
        send(sid, SocketPacket{SocketPacketType::Connect, packet.nsp, std::nullopt,
                               QJsonObject{{QStringLiteral("sid"), id}}});
        if (ns->second.onConnect)
            ns->second.onConnect(id);
        break;
    }
    case SocketPacketType::Disconnect: {
        if (socket.isEmpty())
            return;
        m_sockets.remove(socket);
        m_bySession[sid].remove(packet.nsp);
        if (ns->second.onDisconnect)
            ns->second.onDisconnect(socket, QStringLiteral("client namespace disconnect"));
        break;
    }
    case SocketPacketType::Event: {
        if (socket.isEmpty() || !ns->second.onEvent)
            return;
        const QJsonArray args = packet.data.toArray();
        AckResponder ack;
        if (packet.id) {
            // The responder owns copies of sid, namespace and packet id, so a handler may answer
            // after onEvent returns; if the session has gone by then, the reply is dropped.
            // Without a packet id ack stays empty and calling it would throw, so handlers must
            // test it.
            ack = [this, sid, nsp = packet.nsp, id = *packet.id](const QJsonArray &reply) {
                if (m_engine.hasSession(sid))
                    send(sid, SocketPacket{SocketPacketType::Ack, nsp, id, reply});
            };
        }
        ns->second.onEvent(socket, args.at(0).toString(), args.size() > 1 ? args.at(1) : QJsonValue(), ack);
        break;
    }
    default:
        break;
    }
}

void SocketIoServer::onClose(const QByteArray &sid, const QString &reason)
{
    m_awaitingConnect.erase(sid);
    // Taken out of the map first, so a handler that calls back into this class can't alter the
    // hash being looped over.
    const QHash<QString, SocketId> sockets = m_bySession.take(sid);
    for (auto it = sockets.cbegin(); it != sockets.cend(); ++it) {
        m_sockets.remove(it.value());
        auto ns = m_namespaces.find(it.key());
        if (ns != m_namespaces.end() && ns->second.onDisconnect)
            ns->second.onDisconnect(it.value(), reason);
    }
}

} // namespace velmora::server::realtime
