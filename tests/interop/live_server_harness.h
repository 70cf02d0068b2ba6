/*
 * Runs a real HTTP server with the realtime module on top, inside the test process, so clients can
 * connect over a loopback socket. start() builds the server, attaches the module, loads the tags
 * and only then listens; kill() takes it all down. The caller's clock is held by reference and
 * must outlive the object, and the event loop has to run for clients to be served.
 */
#pragma once

#include "scada-server/core/http/http_server.h"
#include "scada-server/realtime/realtime_module.h"
#include "tests/scada-server/realtime/server_fakes.h"

#include <QHostAddress>

namespace velmora::interop {

// velmora-server's live channel on a loopback port, with a small plant:
// "level" (ramp, read-only) and "sp" (writable setpoint) in project "p1".
class LiveServer
{
public:
    explicit LiveServer(Clock &clock, int pingIntervalMs = 25000, qint64 tokenRecheckMs = 30000) :
        m_clock(clock),
        m_pingInterval(pingIntervalMs),
        m_tokenRecheck(tokenRecheckMs)
    {
    }

    // Port 0 lets the system pick a free port. Gives false when the tag configuration is refused
    // or the port cannot be bound.
    bool start(quint16 port = 0)
    {
        // Ordinary requests get a 404, as there is no web application behind this server.
        m_http = std::make_unique<server::HttpServer>(
            [](const server::HttpRequest &, server::HttpResponderPtr responder) {
                responder->send(server::HttpResponse::text(404, QStringLiteral("Not found")));
            },
            server::HttpLimits{});
        server::realtime::RealtimeModule::Options options;
        options.engine.pingInterval = m_pingInterval;
        options.service.tickMs = 50;
        options.service.tokenRecheckMs = m_tokenRecheck;
        m_module = std::make_unique<server::realtime::RealtimeModule>(*m_http, m_verifier, m_clock, options);
        const QJsonObject setpoint{{QStringLiteral("id"), QStringLiteral("sp")},
                                   {QStringLiteral("generator"), QStringLiteral("constant")},
                                   {QStringLiteral("writable"), true},
                                   {QStringLiteral("min"), 0},
                                   {QStringLiteral("max"), 10},
                                   {QStringLiteral("intervalMs"), 50}};
        const QJsonObject level{{QStringLiteral("id"), QStringLiteral("level")},
                                {QStringLiteral("generator"), QStringLiteral("ramp")},
                                {QStringLiteral("intervalMs"), 50}};
        const QJsonObject device{{QStringLiteral("id"), QStringLiteral("d1")},
                                 {QStringLiteral("projectId"), QStringLiteral("p1")},
                                 {QStringLiteral("tags"), QJsonArray{setpoint, level}}};
        // Tags are loaded before listening, so the first client already finds them.
        if (!m_module->service().loadConfig(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}}))
            return false;
        m_module->service().start();
        if (!m_http->listen(QHostAddress::LocalHost, port))
            return false;
        // Read back from the socket, since the requested port may have been 0.
        m_port = m_http->serverPort();
        return true;
    }

    // Drops every connection at once, like a crashed process.
    void kill()
    {
        // The module was built on a reference to the HTTP server, so it goes first. The port
        // number is kept, which allows start(port()) to come back at the same address; until then
        // service() has nothing to return.
        m_module.reset();
        m_http.reset();
    }

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    server::realtime::RealtimeService &service() { return m_module->service(); }
    server::realtime::testing::FakeVerifier &verifier() { return m_verifier; }

private:
    Clock &m_clock;
    int m_pingInterval;
    qint64 m_tokenRecheck;
    server::realtime::testing::FakeVerifier m_verifier;
    std::unique_ptr<server::HttpServer> m_http;
    // Declared after the server and the verifier it refers to, so it is destroyed before them.
    std::unique_ptr<server::realtime::RealtimeModule> m_module;
    quint16 m_port = 0;
};

} // namespace velmora::interop
