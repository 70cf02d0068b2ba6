/*
 * Runs console requests against a real server process. SetUp() starts it, signs in and builds the
 * gateway from the signed-in client, in that order, since each step needs the one before; send()
 * then turns the gateway's callback into a return value.
 */
#pragma once

#include "support/server_process.h"
#include "support/sign_in.h"
#include "support/test_http_server.h"

#include "console/rest_gateway.h"
#include "core/base/virtual_clock.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::testing {

// velmora-server with its demo data, the console's gateway signed in as admin.
class ConsoleAgainstServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString binary = standInServerBinary();
        if (binary.isEmpty())
            GTEST_SKIP() << "velmora-server not built in this build directory";
        const QString password = QStringLiteral("console-admin-1");
        const QUrl url = server.start(binary, password, network);
        ASSERT_FALSE(url.isEmpty()) << "velmora-server did not start";
        const Status login = session.signIn(url, network, clock, QStringLiteral("admin"), password);
        ASSERT_TRUE(login.ok()) << qPrintable(login.error());
        gateway = std::make_unique<ApiRestGateway>(session.client());
    }

    RestReply send(OperationId operation, const OperationArgs &args)
    {
        std::optional<RestReply> answer;
        gateway->call(operation, args, &context, [&](const RestReply &r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // Without an answer in time, the failed expectation above is recorded and the caller gets
        // a default RestReply instead of reading an empty optional.
        return answer.value_or(RestReply{});
    }

    // Members are destroyed in reverse order: the gateway goes before the session and network it
    // was built on, and the server process last.
    ServerProcess server;
    QNetworkAccessManager network;
    VirtualClock clock;
    SignedInClient session;
    QObject context;
    std::unique_ptr<ApiRestGateway> gateway;
};

} // namespace velmora::testing
