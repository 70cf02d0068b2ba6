/*
 * Runs the REST server, the live channel and the simulation together and follows a tag from its
 * creation over REST to the events a subscribed client receives. The fixture connects the parts:
 * the simulation reads the server's device store and feeds the service's simulator, and the
 * service publishes through the Socket.IO layer on top of the engine. Time is a virtual clock that
 * the test advances by hand, so updates arrive without real waiting. A second test needs only the
 * REST server with its demo data and compares the overview page's bindings with the tags of the
 * demo devices.
 */
#include "../server_fixture.h"
#include "core/base/virtual_clock.h"
#include "protocol/ws_protocol.h"
#include "scada-server/realtime/realtime_service.h"
#include "scada-server/realtime/store_simulation.h"
#include "scada-server/realtime/tag_value_routes.h"
#include "server_fakes.h"

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::server::realtime;
using namespace velmora::server::realtime::testing;

namespace velmora::server::testing {
namespace {

// The server as it runs: REST over HTTP, the live channel on the same sign-in, and the
// simulation following the store.
class DeviceStreamTest : public ServerFixture
{
protected:
    // The order matters. The server must be started first, because the token, access verifier,
    // device store and router all come from it. The service needs the Socket.IO layer, which needs
    // the engine, and the simulation needs the service's simulator. The simulation is started
    // before the service.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer(false);
        // The same token signs the REST calls and the join on the live channel.
        m_token = adminToken();
        m_engine = std::make_unique<EngineServer>(quietEngineOptions(), m_clock);
        m_io = std::make_unique<SocketIoServer>(*m_engine);
        m_service = std::make_unique<RealtimeService>(*m_io, m_server->accessVerifier(), m_clock,
                                                      RealtimeService::Options{1000, 3600000});
        m_simulation = std::make_unique<StoreSimulation>(m_server->deviceStore(), m_service->simulator());
        m_simulation->start();
        m_service->start();
        registerTagValueRoutes(m_server->router(), *m_service);
    }
    void TearDown() override
    {
        // The service stops while the server is still up, since it was built with the server's
        // access verifier.
        m_service->stop();
        ServerFixture::TearDown();
    }
    HttpResult api(const QByteArray &method, const QByteArray &path, const QJsonObject &body)
    {
        return call(method, "/api/v1" + path, m_token, json(body));
    }
    // How many "data:update" events for `tagId` the peer holds.
    static int updatesOf(const FakePeer &peer, const QString &tagId)
    {
        // Matches on the event's text. The quotes around the id keep "pump7.flow" from also
        // matching "pump7.flow2". An event counts once, however many tags it carries.
        int n = 0;
        for (const QString &event : receivedEvents(peer)) {
            if (event.startsWith(QString(ws::DATA_UPDATE)) && event.contains(QStringLiteral("\"%1\"").arg(tagId)))
                ++n;
        }
        return n;
    }

    // Members are destroyed in reverse order, so the simulation goes before the service whose
    // simulator it was given, then the Socket.IO layer, the engine, and last the clock that the
    // engine and the service use.
    VirtualClock m_clock;
    QString m_token;
    std::unique_ptr<EngineServer> m_engine;
    std::unique_ptr<SocketIoServer> m_io;
    std::unique_ptr<RealtimeService> m_service;
    std::unique_ptr<StoreSimulation> m_simulation;
};

TEST_F(DeviceStreamTest, ADeviceMadeFromATemplateStreamsUntilItsProjectIsDisabled)
{
    // The project comes first because the device is posted under its path, and it starts out
    // enabled so that its tags can stream.
    ASSERT_EQ(api("POST", "/projects", {{QStringLiteral("projectId"), QStringLiteral("line2")},
                                        {QStringLiteral("projectName"), QStringLiteral("Line 2")},
                                        {QStringLiteral("enabled"), true}})
                  .status,
              200);
    // The template holds only the tag's key. With the device code "pump7", the key "flow" becomes
    // the tag id "pump7.flow" used from here on.
    const QJsonObject flow{{QStringLiteral("key"), QStringLiteral("flow")},
                           {QStringLiteral("name"), QStringLiteral("Flow")},
                           {QStringLiteral("simulation"), QJsonObject{{QStringLiteral("generator"), QStringLiteral("ramp")},
                                                                      {QStringLiteral("min"), 0},
                                                                      {QStringLiteral("max"), 50}}}};
    const HttpResult tmpl = api("POST", "/templates", {{QStringLiteral("name"), QStringLiteral("Pump")},
                                                        {QStringLiteral("tags"), QJsonArray{flow}}});
    ASSERT_EQ(tmpl.status, 200) << tmpl.body.toStdString();
    // The template's id is taken from the answer to the call above, so that call has to succeed
    // first.
    const HttpResult device = api("POST", "/projects/line2/devices",
                                  {{QStringLiteral("deviceCode"), QStringLiteral("pump7")},
                                   {QStringLiteral("deviceName"), QStringLiteral("Pump 7")},
                                   {QStringLiteral("driver"), QStringLiteral("virtual")},
                                   {QStringLiteral("templateId"), tmpl.data().toObject().value(QStringLiteral("id"))}});
    ASSERT_EQ(device.status, 200) << device.body.toStdString();

    auto peer = joinOverWebSocket(*m_engine, QStringLiteral("/"), m_token);
    // The channel must have accepted the sign-in before the subscription is sent.
    ASSERT_EQ(receivedEvents(*peer).value(0), QStringLiteral("CONNECT"));
    m_engine->webSocketText(peer.get(),
                            sioFrame(makeEventPacket(QStringLiteral("/"), QString(ws::SUBSCRIBE_TAG),
                                                     QJsonObject{{QStringLiteral("tagIds"),
                                                                  QJsonArray{QStringLiteral("pump7.flow")}}})));
    // Nothing is published until the clock moves. The check asks for at least two updates rather
    // than an exact number, so it proves a continuing stream and not just one first value.
    m_clock.advance(3000);
    EXPECT_GE(updatesOf(*peer, QStringLiteral("pump7.flow")), 2);
    // Each call sends a new request, so the same helper shows the state before and after the
    // project is disabled.
    const auto latest = [&] {
        return api("POST", "/projects/line2/datatags/batch/values",
                   {{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("pump7.flow")}}})
            .data()
            .toObject();
    };
    EXPECT_EQ(latest().value(QStringLiteral("pump7.flow")).toObject().value(QStringLiteral("quality")),
              QStringLiteral("good"));

    ASSERT_EQ(api("PATCH", "/projects/line2", {{QStringLiteral("enabled"), false}}).status, 200);
    // Cleared after the PATCH, so an update sent while the project was being disabled does not
    // count against the silence checked below.
    peer->texts.clear();
    m_clock.advance(3000);
    EXPECT_EQ(updatesOf(*peer, QStringLiteral("pump7.flow")), 0);
    // A stopped tag is missing from the answer altogether, instead of being listed with its last
    // value.
    EXPECT_TRUE(latest().isEmpty());

    // Enabled again, the same tag streams again; a disabled device alone stops it too.
    ASSERT_EQ(api("PATCH", "/projects/line2", {{QStringLiteral("enabled"), true}}).status, 200);
    // The client does not subscribe again: its subscription from before has to survive the pause.
    // The count was zero just now, so the updates found here are new.
    m_clock.advance(3000);
    EXPECT_GE(updatesOf(*peer, QStringLiteral("pump7.flow")), 2);
    // The path takes the numeric id from the create answer, not the device code. The project stays
    // enabled, so the silence that follows comes from the device alone.
    ASSERT_EQ(api("PATCH", "/projects/line2/devices/" + QByteArray::number(device.data().toObject().value(QStringLiteral("id")).toInteger()),
                  {{QStringLiteral("enabled"), false}})
                  .status,
              200);
    peer->texts.clear();
    m_clock.advance(3000);
    EXPECT_EQ(updatesOf(*peer, QStringLiteral("pump7.flow")), 0);
}

using DemoServerTest = ServerFixture;

TEST_F(DemoServerTest, TheDemoPagesBindToTagsOfTheDemoDevices)
{
    // Starts with true where the fixture above passes false; this test relies on the project
    // "demo" being there.
    startServer(true);
    const QString token = adminToken();
    const HttpResult devices = call("GET", "/api/v1/projects/demo/devices", token);
    QStringList tagIds;
    // The tags are read from each device's own resource, so the list only supplies the ids for one
    // further request per device.
    for (const QJsonValue &d : devices.data().toArray()) {
        const QByteArray id = QByteArray::number(d.toObject().value(QStringLiteral("id")).toInteger());
        for (const QJsonValue &t : call("GET", "/api/v1/projects/demo/devices/" + id, token)
                                      .data()
                                      .toObject()
                                      .value(QStringLiteral("tags"))
                                      .toArray())
            tagIds.append(t.toObject().value(QStringLiteral("id")).toString());
    }
    // The page's content sits under a "data" key of its own, inside the data of the response.
    const QJsonObject overview = call("GET", "/api/v1/projects/demo/pages/Overview", token).data().toObject();
    const QJsonArray bindings = overview.value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("dataSource"))
                                    .toObject()
                                    .value(QStringLiteral("graphicBindings"))
                                    .toArray();
    // Without this, a page with no bindings would pass, as the loop would have nothing to check.
    ASSERT_FALSE(bindings.isEmpty());
    for (const QJsonValue &b : bindings)
        EXPECT_TRUE(tagIds.contains(b.toObject().value(QStringLiteral("tagId")).toString()))
            << b.toObject().value(QStringLiteral("tagId")).toString().toStdString();
}

} // namespace
} // namespace velmora::server::testing
