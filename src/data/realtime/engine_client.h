#pragma once

#include "data/realtime/engine_transport.h"
#include "core/base/clock.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace velmora::realtime {

// An Engine.IO revision 4 client session: handshake, heartbeat answers and
// time-out, upgrade from long-polling to WebSocket, fallback from WebSocket to
// long-polling, and write buffering while the transport changes.
class EngineClient final : public QObject
{
public:
    enum class State { Closed, Opening, Open, Closing };
    // A server that accepts the connection but never completes the handshake
    // must not leave the client waiting for ever.
    static constexpr qint64 OPEN_TIMEOUT_MS = 20000;

    struct Options
    {
        QUrl serverUrl; // http(s)://host:port
        QString path = QStringLiteral("/socket.io/");
        QStringList transports{QStringLiteral("websocket"), QStringLiteral("polling")};
        bool upgrade = true;
        TransportOptions transport;
    };

    struct Handlers
    {
        std::function<void(const EngineHandshake &)> onOpen;
        std::function<void(const QByteArray &)> onMessage;
        // Before open: the attempt failed; after: the session ended. Never both.
        std::function<void(const QString &)> onError;
        std::function<void(const QString &)> onClose;
    };

    // Builds transports; tests replace it to run without a network.
    using TransportFactory = std::function<std::unique_ptr<EngineTransport>(const QString &name)>;

    EngineClient(Options options, Clock &clock, QObject *parent = nullptr);
    ~EngineClient() override;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    void setTransportFactory(TransportFactory factory) { m_factory = std::move(factory); }

    void open();
    void close();
    void send(const QByteArray &message);

    State state() const { return m_state; }
    QString transportName() const;
    const EngineHandshake &handshake() const { return m_handshake; }

private:
    QUrl transportUrl(const QString &transport, bool withSid) const;
    void openTransport(int index);
    void attach(EngineTransport *transport);
    void onPacket(EnginePacket &&packet);
    void onHandshake(const QByteArray &json);
    void resetPingTimeout();
    void probeWebSocket();
    void finishUpgrade();
    void flush();
    void closeWith(const QString &reason);

    Options m_options;
    Clock &m_clock;
    Handlers m_handlers;
    TransportFactory m_factory;
    std::unique_ptr<EngineTransport> m_transport;
    std::unique_ptr<EngineTransport> m_probe;
    int m_transportIndex = 0;
    State m_state = State::Closed;
    EngineHandshake m_handshake;
    std::vector<QByteArray> m_writeBuffer;
    bool m_upgrading = false;
    SingleTimer m_pingTimeout;
    SingleTimer m_openTimeout;
};

} // namespace velmora::realtime
