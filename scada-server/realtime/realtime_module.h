#pragma once

#include "scada-server/realtime/engine_server.h"
#include "scada-server/realtime/realtime_endpoint.h"
#include "scada-server/realtime/realtime_service.h"
#include "scada-server/realtime/socketio_server.h"
#include "scada-server/realtime/terminal_commands.h"
#include "scada-server/realtime/terminal_service.h"

namespace velmora::server {
class HttpServer;
}

namespace velmora::server::realtime {

// Everything behind "/socket.io", built and mounted in one go:
//   RealtimeModule live(http, verifier, clock, {});
//   live.service().loadConfig(TagSimulator::demoAlarmRules());
//   live.service().start();
class RealtimeModule
{
public:
    struct Options
    {
        EngineServer::Options engine;
        RealtimeService::Options service;
        qint64 connectTimeoutMs = SocketIoServer::DEFAULT_CONNECT_TIMEOUT_MS;
        QString version; // shown by the terminal; the application's version when empty
    };

    RealtimeModule(HttpServer &http, const AccessVerifier &verifier, velmora::Clock &clock, Options options);
    ~RealtimeModule();

    RealtimeService &service() { return m_service; }
    EngineServer &engine() { return m_engine; }

private:
    EngineServer m_engine;
    SocketIoServer m_io;
    RealtimeService m_service;
    TerminalCommands m_terminalCommands;
    TerminalService m_terminal;
    RealtimeEndpoint m_endpoint;
};

} // namespace velmora::server::realtime
