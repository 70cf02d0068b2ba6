#pragma once

#include "data/realtime/socketio_client.h"
#include "data/realtime/ws_store.h"

namespace velmora::realtime {

// A whole Socket.IO connection seen as its default namespace: what the
// real-time store opens and throws away on a rebuild.
class SocketIoConnection final : public RealtimeChannel
{
public:
    SocketIoConnection(SocketIoClient::Options options, Clock &clock, const QString &nsp = QStringLiteral("/"));
    ~SocketIoConnection() override;

    void setHandlers(Handlers handlers) override { m_channel->setHandlers(std::move(handlers)); }
    void setAuthProvider(std::function<QJsonObject()> provider) override
    {
        m_channel->setAuthProvider(std::move(provider));
    }
    void setRawEventFilter(RawEventFilter filter) override { m_channel->setRawEventFilter(std::move(filter)); }
    void open() override { m_channel->open(); }
    void close() override { m_channel->close(); }
    bool isConnected() const override { return m_channel->isConnected(); }
    QString id() const override { return m_channel->id(); }
    bool emitEvent(const QString &event, const QJsonValue &payload) override
    {
        return m_channel->emitEvent(event, payload);
    }
    bool emitWithAck(const QString &event, const QJsonValue &payload, qint64 timeoutMs, AckCallback callback) override
    {
        return m_channel->emitWithAck(event, payload, timeoutMs, std::move(callback));
    }

    SocketIoClient &client() { return *m_client; }

private:
    std::unique_ptr<SocketIoClient> m_client;
    SocketIoChannel *m_channel;
};

// The store's channel factory for real connections. `network` is the
// window's access manager, whose cookie jar is the shared one.
WsStore::ChannelFactory socketIoChannelFactory(Clock &clock, QNetworkAccessManager *network,
                                               QStringList transports = {QStringLiteral("websocket"),
                                                                         QStringLiteral("polling")});

} // namespace velmora::realtime
