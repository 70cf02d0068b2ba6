#pragma once

#include "scada-server/core/http/http_prefix_handler.h"
#include "scada-server/realtime/engine_server.h"

#include <QObject>

class QWebSocket;
class QWebSocketServer;

namespace velmora::server::realtime {

// Connects EngineServer to velmora-server's HTTP layer: long-polling requests
// under "/socket.io" and WebSocket upgrades handed over by the HTTP server.
class RealtimeEndpoint final : public QObject, public HttpPrefixHandler
{
public:
    static constexpr QLatin1StringView PATH_PREFIX{"/socket.io"};

    RealtimeEndpoint(EngineServer &engine, qint64 maxPayload, QObject *parent = nullptr);
    ~RealtimeEndpoint() override;

    void handleRequest(const HttpRequest &request, HttpResponderPtr responder) override;
    void takeOverUpgrade(const HttpRequest &request, QTcpSocket *socket) override;
    // Polling bodies are read only for sessions that exist.
    HeadVerdict inspectHead(const HttpRequest &head, qint64 bodyLength) const override;

private:
    void onNewWebSocket();

    EngineServer &m_engine;
    qint64 m_maxPayload;
    QWebSocketServer *m_wsServer;
};

} // namespace velmora::server::realtime
