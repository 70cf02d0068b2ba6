/*
 * Runs a page of three data sources against a server process: one polled over HTTP, one fed by the
 * real-time connection and one static. The test follows the page through delivery, the loss of the
 * server and recovery. Setup starts the server and signs in first, because the store, the HTTP
 * client and the manager built after that all use the resulting address and token. The manager's
 * outputs are appended to one list per tag, and the test waits on the newest quality in those
 * lists.
 */
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/frame_ticker.h"
#include "data/realtime/socketio_connection.h"
#include "data/realtime/ws_store.h"
#include "data/sources/built_in_drivers.h"
#include "data/sources/network_data_http_client.h"

#include "api/net/token_holder.h"
#include "core/base/qt_clock.h"
#include "support/server_process.h"
#include "support/sign_in.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QNetworkAccessManager>

namespace velmora::testing {
namespace {

using namespace velmora::data;

constexpr char ADMIN_PASSWORD[] = "live-data-admin-1";

// A page with an "api" source polling the demo values, a "tag" source over
// the real-time connection and a static source, run against velmora-server.
class LivePipelineAgainstServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty path means there is nothing to run, so the test is skipped instead of failed.
        // Skipping in SetUp also keeps the test body from running with the pointers below still
        // null.
        const QString binary = standInServerBinary();
        if (binary.isEmpty())
            GTEST_SKIP() << "velmora-server not built in this build directory";
        baseUrl = server.start(binary, QString::fromLatin1(ADMIN_PASSWORD), network);
        ASSERT_FALSE(baseUrl.isEmpty()) << "velmora-server did not start";
        const Status login = session.signIn(baseUrl, network, clock, QStringLiteral("admin"),
                                            QString::fromLatin1(ADMIN_PASSWORD));
        ASSERT_TRUE(login.ok()) << qPrintable(login.error());

        realtime::WsStore::Dependencies storeDeps;
        storeDeps.clock = &clock;
        storeDeps.frames = &frames;
        storeDeps.channelFactory = realtime::socketIoChannelFactory(clock, &network);
        // Address and token are fetched through callbacks at the time of use, so the session can
        // hand out a newer token without the store being rebuilt.
        storeDeps.serverUrl = [this] { return baseUrl.toString(); };
        storeDeps.token = [this] { return session.tokens().getToken(); };
        store = std::make_unique<realtime::WsStore>(storeDeps);
        http = std::make_unique<NetworkDataHttpClient>(network, baseUrl,
                                                       [this] { return session.tokens().getToken(); });
        // The null service is the script runner. The bindings of this page carry no scripts, so
        // none is needed.
        data = std::make_unique<ScadaDataManager>(ScadaDataManager::Services{clock, nullptr, http.get(), {}});
        // Both sets of driver factories must be registered before initPage, which picks a driver
        // for each source by its type.
        data->init(builtInDriverFactories({clock, *http, {}, {}}) + realtimeDriverFactories(*store));
        data->setOutputHandler([this](const BridgeOutput &output) { outputs[output.tagId].append(output); });
    }

    static PageDataSourceGroup page()
    {
        // The fields specific to a type are passed by value and completed with the common ones;
        // the id doubles as the name.
        const auto source = [](const char *id, const char *type, QJsonObject fields) {
            fields.insert(QStringLiteral("id"), QLatin1String(id));
            fields.insert(QStringLiteral("name"), QLatin1String(id));
            fields.insert(QStringLiteral("type"), QLatin1String(type));
            fields.insert(QStringLiteral("enabled"), true);
            return fields;
        };
        const auto variable = [](const char *tagId, const char *sourceId) {
            VariableRecord record;
            record.tagId = QLatin1String(tagId);
            record.dataSourceId = QLatin1String(sourceId);
            return record;
        };
        const auto binding = [](const char *graphicId, const char *tagId) {
            GraphicBindingRecord record;
            record.graphicId = QLatin1String(graphicId);
            record.tagId = QLatin1String(tagId);
            return record;
        };
        PageDataSourceGroup group;
        group.pageId = QStringLiteral("page-live");
        group.projectId = QStringLiteral("demo");
        group.dataSources = {
            source("api1", "api",
                   {{QStringLiteral("url"), QStringLiteral("/api/v1/projects/demo/demo/values")},
                    {QStringLiteral("dataPath"), QStringLiteral("data")},
                    {QStringLiteral("pollingInterval"), 200},
                    {QStringLiteral("timeout"), 1000},
                    {QStringLiteral("retryCount"), 1}}),
            source("tag1", "tag",
                   {{QStringLiteral("properties"),
                     QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("pump1.pressure")}}}}}),
            source("st1", "static",
                   {{QStringLiteral("properties"),
                     QJsonObject{{QStringLiteral("jsonContent"), QStringLiteral(R"({"setpoint": 40})")}}}})};
        // A variable only gets values if its tag id matches what its source delivers: "setpoint"
        // is the key in the static JSON, and "pump1.pressure" is the entry in the tag source's
        // list.
        group.variables = {variable("temperature", "api1"), variable("pump1.pressure", "tag1"),
                           variable("setpoint", "st1")};
        // One binding per tag gives one output per change. A second binding on a tag would add its
        // own output for the same value, and the duplicate check and the count of one at the end
        // of the test would fail.
        group.graphicBindings = {binding("g-temp", "temperature"), binding("g-pressure", "pump1.pressure"),
                                 binding("g-setpoint", "setpoint")};
        return group;
    }

    // Gives a null string while a tag has no output yet. That equals none of the awaited
    // qualities, so a wait simply goes on. Reading with value() also adds no empty entry to the
    // hash.
    QString lastQuality(const char *tagId) const
    {
        const QList<BridgeOutput> list = outputs.value(QLatin1String(tagId));
        return list.isEmpty() ? QString() : list.last().quality;
    }
    qsizetype outputCount(const char *tagId) const { return outputs.value(QLatin1String(tagId)).size(); }

    QtClock clock;
    QNetworkAccessManager network;
    ServerProcess server;
    QUrl baseUrl;
    SignedInClient session;
    realtime::ClockFrameTicker frames{clock};
    // Members are destroyed in reverse order, so the store, the client and the manager must stay
    // below the clock, network and session that they refer to.
    std::unique_ptr<realtime::WsStore> store;
    std::unique_ptr<NetworkDataHttpClient> http;
    std::unique_ptr<ScadaDataManager> data;
    QHash<QString, QList<BridgeOutput>> outputs;
};

TEST_F(LivePipelineAgainstServer, ThreeSourcesDeliverLoseTheServerAndRecover)
{
    data->initPage(page());
    ASSERT_TRUE(waitUntil([&] {
        return lastQuality("temperature") == quality::GOOD && lastQuality("pump1.pressure") == quality::GOOD
               && lastQuality("setpoint") == quality::GOOD;
    })) << qPrintable(QJsonDocument(data->getStatus()).toJson());
    EXPECT_EQ(outputs.value(QStringLiteral("setpoint")).first().value.toInt(), 40);
    // One good value could come from the first request alone; a second output shows that polling
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return outputCount("temperature") >= 2; })) << "the demo values change while polled";

    server.kill();
    // The two sources report the loss differently: the polled one marks its value stale, the
    // real-time one says it is disconnected.
    ASSERT_TRUE(waitUntil([&] {
        return lastQuality("temperature") == quality::STALE && lastQuality("pump1.pressure") == quality::DISCONNECTED;
    })) << qPrintable(lastQuality("temperature") + u'/' + lastQuality("pump1.pressure"));
    EXPECT_EQ(lastQuality("setpoint"), quality::GOOD) << "a static source does not depend on the server";

    // The returned address is only checked for being non-empty. The clients keep using baseUrl, so
    // recovery depends on the server coming back at the same address.
    ASSERT_FALSE(server.restart(network).isEmpty());
    // The last outputs were stale and disconnected, so good can only be seen here through outputs
    // made after the restart.
    ASSERT_TRUE(waitUntil(
        [&] { return lastQuality("temperature") == quality::GOOD && lastQuality("pump1.pressure") == quality::GOOD; }));

    // Every announced change is a change: no value is handed on twice in a row.
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        SCOPED_TRACE(qPrintable(it.key()));
        // Starts at 1 because each entry is compared with the one before it. The same value with
        // another quality is allowed, as when a good reading turns stale.
        for (qsizetype i = 1; i < it->size(); ++i) {
            const BridgeOutput &before = it->at(i - 1);
            const BridgeOutput &after = it->at(i);
            EXPECT_FALSE(before.value == after.value && before.quality == after.quality) << "duplicate at " << i;
        }
    }
    // The static source spoke once at the start, and neither the outage nor the restart made it
    // repeat itself.
    EXPECT_EQ(outputCount("setpoint"), 1);
    data->destroyPage();
}

} // namespace
} // namespace velmora::testing
