/*
 * Declares a Socket.IO client and its namespace channels, which are friends and call each other
 * directly. Channels ask the client for a session and send packets through it; the client owns
 * them, passes packets and session losses back, and closes the session once no channel wants it.
 * There are two kinds of retry: a channel repeats a refused namespace on the open session, while
 * the client reopens a lost session.
 */
#pragma once

#include "data/realtime/engine_client.h"
#include "data/realtime/realtime_channel.h"
#include "data/realtime/reconnect_backoff.h"
#include "protocol/socketio_packet.h"

#include <QObject>

#include <map>

namespace velmora::realtime {

class SocketIoClient;

// A namespace on a SocketIoClient's shared Engine.IO session.
class SocketIoChannel final : public RealtimeChannel
{
public:
    SocketIoChannel(SocketIoClient &client, QString nsp);
    ~SocketIoChannel() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void setAuthProvider(std::function<QJsonObject()> provider) override { m_auth = std::move(provider); }
    void open() override;
    void close() override;
    bool isConnected() const override { return m_state == State::Connected; }
    QString id() const override { return m_sid; }
    bool emitEvent(const QString &event, const QJsonValue &payload) override;
    bool emitWithAck(const QString &event, const QJsonValue &payload, qint64 timeoutMs, AckCallback callback) override;

    // Asked before an event without an acknowledgement id is decoded; if the filter returns true,
    // onEvent isn't called for that event.
    void setRawEventFilter(RawEventFilter filter) override { m_rawFilter = std::move(filter); }

    const QString &nsp() const { return m_nsp; }
    bool wantsConnection() const { return m_wanted; }

private:
    friend class SocketIoClient;
    enum class State { Disconnected, Connecting, Connected };

    void sendConnect();
    void onPacket(SocketPacket &&packet);
    void onEngineClosed(const QString &reason);
    void onEngineFailed(const QString &reason);
    void failPendingAcks(const QString &reason);
    void scheduleRetry();

    // Must outlive this channel, which holds for those made by SocketIoClient::channel().
    SocketIoClient &m_client;
    QString m_nsp;
    Handlers m_handlers;
    std::function<QJsonObject()> m_auth;
    RawEventFilter m_rawFilter;
    State m_state = State::Disconnected;
    // Whether the owner wants a connection, kept apart from m_state so that it survives a lost
    // session.
    bool m_wanted = false;
    QString m_sid;
    // Not reset on reconnect, so an id from an earlier session is not reused for a new request.
    qint64 m_nextAckId = 0;
    struct PendingAck
    {
        AckCallback callback;
        Clock::TimerId timer = 0;
    };
    // Acknowledgements awaited, by id; an entry's timer must be cancelled when the entry is
    // removed early.
    std::map<qint64, PendingAck> m_acks;
    ReconnectBackoff m_retryBackoff;
    SingleTimer m_retryTimer;
};

// Socket.IO revision 5 client ("manager"): one Engine.IO session shared by its
// namespaces, reopened with growing delays after every loss until closed.
class SocketIoClient final : public QObject
{
public:
    struct Options
    {
        EngineClient::Options engine;
        bool reconnection = true;
    };

    SocketIoClient(Options options, Clock &clock, QObject *parent = nullptr);
    ~SocketIoClient() override;

    // The namespace's channel, created on first use and owned by this client.
    SocketIoChannel *channel(const QString &nsp = QStringLiteral("/"));

    void setTransportFactory(EngineClient::TransportFactory factory) { m_transportFactory = std::move(factory); }
    // Closed also while waiting to reconnect, when there is no engine.
    EngineClient::State engineState() const { return m_engine ? m_engine->state() : EngineClient::State::Closed; }
    QString transportName() const { return m_engine ? m_engine->transportName() : QString(); }
    Clock &clock() { return m_clock; }

private:
    friend class SocketIoChannel;

    void channelWantsConnection(SocketIoChannel *channel);
    void channelReleased();
    void send(const SocketPacket &packet);
    void openEngine();
    void onEngineOpen();
    void onEngineMessage(const QByteArray &message);
    bool offerRawEvent(const QByteArray &message);
    void onEngineLost(const QString &reason, bool openFailed);
    void scheduleReconnect();

    Options m_options;
    Clock &m_clock;
    EngineClient::TransportFactory m_transportFactory;
    // Null between sessions; a new engine is made for each attempt.
    std::unique_ptr<EngineClient> m_engine;
    std::map<QString, std::unique_ptr<SocketIoChannel>> m_channels;
    ReconnectBackoff m_backoff;
    SingleTimer m_reconnectTimer;
};

} // namespace velmora::realtime
