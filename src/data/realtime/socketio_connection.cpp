/*
 * Bundles a client with one of its namespace channels, and supplies a factory that makes such a
 * bundle per server URL.
 */
#include "data/realtime/socketio_connection.h"

namespace velmora::realtime {

SocketIoConnection::SocketIoConnection(SocketIoClient::Options options, Clock &clock, const QString &nsp) :
    m_client(std::make_unique<SocketIoClient>(std::move(options), clock)),
    m_channel(m_client->channel(nsp))
{
}

SocketIoConnection::~SocketIoConnection()
{
    // Dropped first, so tearing down the client does not call them.
    m_channel->setHandlers({});
}

WsStore::ChannelFactory socketIoChannelFactory(Clock &clock, QNetworkAccessManager *network, QStringList transports)
{
    // The clock is held by reference, so it must outlive the factory and its connections.
    return [&clock, network, transports](const QUrl &serverUrl) -> std::unique_ptr<RealtimeChannel> {
        SocketIoClient::Options options;
        options.engine.serverUrl = serverUrl;
        options.engine.transports = transports;
        options.engine.transport.network = network;
        return std::make_unique<SocketIoConnection>(std::move(options), clock);
    };
}

} // namespace velmora::realtime
