// velmora-server's live channel against the reference npm client.
#include "live_server_harness.h"
#include "node_peer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::interop;

namespace {

struct SessionCase
{
    const char *name;
    const char *transports;
    const char *expectedTransport;
};

class ServerInterop : public ::testing::TestWithParam<SessionCase>
{
protected:
    void SetUp() override
    {
        if (!nodePackagesInstalled())
            GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
        ASSERT_TRUE(server.start());
    }
    QJsonObject runClient(const QStringList &args)
    {
        NodePeer client;
        if (!client.startRaw(QStringLiteral("reference_client.js"), QStringList{QStringLiteral("--url=") + server.url()} + args))
            return {};
        return client.readLine();
    }

    realtime::QtScheduler scheduler;
    LiveServer server{scheduler};
};

TEST_P(ServerInterop, ReferenceClientSession)
{
    const QJsonObject result = runClient({QStringLiteral("--scenario=session"), QStringLiteral("--token=writer"),
                                          QStringLiteral("--transports=") + QLatin1String(GetParam().transports),
                                          QStringLiteral("--project=p1"), QStringLiteral("--tags=level,sp"),
                                          QStringLiteral("--writable=sp"), QStringLiteral("--readonly=level")});
    ASSERT_FALSE(result.isEmpty());
    ASSERT_FALSE(result.contains(QLatin1String("error"))) << result.value(QLatin1String("error")).toString().toStdString();
    EXPECT_TRUE(result.value(QLatin1String("hello")).toObject().value(QLatin1String("authenticated")).toBool());
    EXPECT_EQ(result.value(QLatin1String("pong")).toString(), QStringLiteral("number"));
    EXPECT_TRUE(result.value(QLatin1String("good")).toObject().value(QLatin1String("success")).toBool());
    EXPECT_EQ(result.value(QLatin1String("bad")).toObject().value(QLatin1String("message")).toString(), QStringLiteral("Tag is read-only: level"));
    EXPECT_EQ(result.value(QLatin1String("seen")).toArray(), (QJsonArray{QStringLiteral("level"), QStringLiteral("sp")}));
    EXPECT_EQ(result.value(QLatin1String("transport")).toString(), QLatin1String(GetParam().expectedTransport));
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerInterop,
                         ::testing::Values(SessionCase{"WebSocket", "websocket", "websocket"},
                                           SessionCase{"PollingOnly", "polling", "polling"},
                                           SessionCase{"UpgradeFromPolling", "polling,websocket", "websocket"}),
                         [](const ::testing::TestParamInfo<SessionCase> &info) { return std::string(info.param.name); });

TEST(ServerInteropHandshake, RefusedTokensGiveTheirReason)
{
    if (!nodePackagesInstalled())
        GTEST_SKIP() << "npm packages missing: run scripts/setup.sh";
    realtime::QtScheduler scheduler;
    LiveServer server{scheduler};
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char *token;
        const char *reason;
    };
    for (const Case &c : {Case{"forged", "unauthorized"}, Case{"expired", "token_expired"}}) {
        NodePeer client;
        ASSERT_TRUE(client.startRaw(QStringLiteral("reference_client.js"),
                                    {QStringLiteral("--url=") + server.url(), QStringLiteral("--scenario=refused"),
                                     QStringLiteral("--token=") + QLatin1String(c.token)}));
        EXPECT_EQ(client.readLine().value(QLatin1String("connectError")).toString(), QLatin1String(c.reason)) << c.token;
    }
}

} // namespace
