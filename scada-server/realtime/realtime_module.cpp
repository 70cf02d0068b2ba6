/*
 * Builds the engine, the Socket.IO layer, the services and the endpoint as members, with later
 * ones holding references to earlier ones, so their declaration order matters. The endpoint is
 * mounted by address and must stay in place while the server can call it.
 */
#include "scada-server/realtime/realtime_module.h"

#include "scada-server/core/http/http_server.h"

#include <QCoreApplication>

namespace velmora::server::realtime {

RealtimeModule::RealtimeModule(HttpServer &http, const AccessVerifier &verifier, velmora::Clock &clock,
                               Options options) :
    m_engine(options.engine, clock),
    m_io(m_engine, options.connectTimeoutMs),
    m_service(m_io, verifier, clock, options.service),
    m_terminalCommands(m_service, clock,
                       options.version.isEmpty() ? QCoreApplication::applicationVersion() : options.version),
    m_terminal(m_io, verifier, m_terminalCommands),
    m_endpoint(m_engine, options.engine.maxPayload)
{
    http.mountPrefix(QByteArray(RealtimeEndpoint::PATH_PREFIX.data(), RealtimeEndpoint::PATH_PREFIX.size()),
                     &m_endpoint);
}

RealtimeModule::~RealtimeModule()
{
    // Stops the service's timers before any member is destroyed.
    m_service.stop();
}

} // namespace velmora::server::realtime
