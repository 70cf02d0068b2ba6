#pragma once

#include "protocol/engineio_packet.h"
#include "core/base/clock.h"

#include <QByteArray>
#include <QUrlQuery>

#include <map>
#include <memory>

namespace velmora::server::realtime {

// The answer to one long-polling request, possibly given later.
class PollReply
{
public:
    virtual ~PollReply() = default;
    virtual void send(int status, const QByteArray &body) = 0;
    virtual bool isConnected() const = 0;
};

// One accepted WebSocket connection.
class SocketPeer
{
public:
    virtual ~SocketPeer() = default;
    virtual void sendText(const QByteArray &text) = 0;
    virtual void close() = 0;
    // Bytes written but not yet taken by the network.
    virtual qint64 bufferedBytes() const = 0;
};

// Engine.IO revision 4 server sessions, independent of the HTTP layer: the
// handshake, long-polling with held GETs, WebSocket sessions, the upgrade
// probe, the server's heartbeat and the payload limit.
class EngineServer
{
public:
    struct Options
    {
        int pingInterval = 25000;
        int pingTimeout = 20000;
        qint64 maxPayload = 1000000;
        // A session whose unsent output grows beyond this is closed: a client that
        // stops reading must not make the server hold its messages without bound.
        qint64 maxBufferedBytes = 4 * 1024 * 1024;
        QStringList transports{QStringLiteral("polling"), QStringLiteral("websocket")};
    };
    struct Handlers
    {
        std::function<void(const QByteArray &sid)> onOpen;
        std::function<void(const QByteArray &sid, const QByteArray &message)> onMessage;
        std::function<void(const QByteArray &sid, const QString &reason)> onClose;
    };

    EngineServer(Options options, velmora::Clock &clock);
    ~EngineServer();

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    void handlePolling(const QByteArray &method, const QUrlQuery &query, const QByteArray &body,
                       std::shared_ptr<PollReply> reply);
    // Checks the query of a WebSocket request before it is accepted.
    bool acceptsWebSocket(const QUrlQuery &query) const;
    void attachWebSocket(const QUrlQuery &query, std::shared_ptr<SocketPeer> peer);
    void webSocketText(SocketPeer *peer, const QByteArray &text);
    void webSocketClosed(SocketPeer *peer);

    void send(const QByteArray &sid, const QByteArray &message);
    void close(const QByteArray &sid, const QString &reason = QStringLiteral("forced close"));
    bool hasSession(const QByteArray &sid) const { return m_sessions.count(sid) != 0; }
    QString transportOf(const QByteArray &sid) const;
    std::size_t sessionCount() const { return m_sessions.size(); }
    velmora::Clock &clock() const { return m_clock; }

private:
    struct Session;
    Session *openSession(const QString &transport);
    Session *find(const QUrlQuery &query);
    void onPacket(Session &session, velmora::realtime::EnginePacket &&packet, SocketPeer *from);
    void queue(Session &session, QByteArray encodedPacket);
    void flush(Session &session);
    bool isOverloaded(const Session &session) const;
    void schedulePing(Session &session);
    void closeSession(const QByteArray &sid, const QString &reason, bool notifyPeer);

    Options m_options;
    velmora::Clock &m_clock;
    Handlers m_handlers;
    std::map<QByteArray, std::unique_ptr<Session>> m_sessions;
    std::map<SocketPeer *, QByteArray> m_peers;
};

} // namespace velmora::server::realtime
