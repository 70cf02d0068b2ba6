#pragma once

#include "core/base/result.h"
#include "protocol/socketio_packet.h"
#include "scada-server/realtime/engine_server.h"

#include <QJsonObject>
#include <QSet>

namespace velmora::server::realtime {

// Socket.IO revision 5 on top of EngineServer: namespaces with an admission
// check on the CONNECT's auth payload, events with acknowledgements, and
// server-initiated disconnects. A "socket" is one namespace of one session.
// A session that has not been admitted to any namespace within the connect
// time-out is closed, so unauthenticated sessions cannot pile up.
class SocketIoServer
{
public:
    using SocketId = QString;
    using AckResponder = std::function<void(const QJsonArray &)>;
    struct Namespace
    {
        // Decides on the CONNECT; a failure's text goes back in connect_error.
        std::function<Status(const SocketId &, const QJsonObject &auth)> admit;
        std::function<void(const SocketId &)> onConnect;
        std::function<void(const SocketId &, const QString &event, const QJsonValue &payload, const AckResponder &ack)>
            onEvent;
        std::function<void(const SocketId &, const QString &reason)> onDisconnect;
    };

    static constexpr qint64 DEFAULT_CONNECT_TIMEOUT_MS = 10 * 1000;

    explicit SocketIoServer(EngineServer &engine, qint64 connectTimeoutMs = DEFAULT_CONNECT_TIMEOUT_MS);
    ~SocketIoServer();

    void addNamespace(const QString &nsp, Namespace handlers);
    bool emitTo(const SocketId &socket, const QString &event, const QJsonValue &payload);
    // Sends a DISCONNECT for the namespace; the Engine.IO session stays for others.
    void disconnect(const SocketId &socket);
    bool isConnected(const SocketId &socket) const { return m_sockets.contains(socket); }
    QList<SocketId> sockets(const QString &nsp) const;

private:
    struct SocketInfo
    {
        QByteArray sid;
        QString nsp;
    };
    void onOpen(const QByteArray &sid);
    void onMessage(const QByteArray &sid, const QByteArray &message);
    void onClose(const QByteArray &sid, const QString &reason);
    void send(const QByteArray &sid, const velmora::realtime::SocketPacket &packet);

    EngineServer &m_engine;
    std::map<QString, Namespace> m_namespaces;
    QHash<SocketId, SocketInfo> m_sockets;
    QHash<QByteArray, QHash<QString, SocketId>> m_bySession; // sid -> nsp -> socket
    qint64 m_connectTimeoutMs;
    std::map<QByteArray, std::unique_ptr<velmora::SingleTimer>> m_awaitingConnect;
};

} // namespace velmora::server::realtime
