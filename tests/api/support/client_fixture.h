/*
 * Gives API tests a working client that talks over HTTP to a server inside the test process, with
 * a virtual clock in place of real time. SetUp() starts the server before it builds the client,
 * because the client is given the server's address. Tests then issue calls and hand them to
 * await().
 */
#pragma once

#include "core/base/virtual_clock.h"
#include "recording_presenter.h"
#include "support/test_http_server.h"

#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {

// A client wired to an in-process server, virtual time and a temporary secret store.
class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        secrets = std::make_unique<FileSecretStore>(secretDir.path() + QStringLiteral("/secrets"));
        tokens = std::make_unique<TokenHolder>(*secrets);
        makeClient();
    }

    void makeClient()
    {
        // The old client is destroyed before the new one is built, so two clients never use the
        // same token holder at once.
        client.reset();
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
        deps.network = &network;
        deps.clock = &clock;
        deps.tokens = tokens.get();
        deps.messages = &messages;
        client = std::make_unique<ApiClient>(deps);
    }

    // Waits until `call` settles and returns its outcome.
    ApiOutcome await(const ApiCallPtr &call)
    {
        EXPECT_TRUE(waitUntil([&] { return call->isSettled(); }));
        return call->outcome();
    }

    // Members are destroyed in reverse order, so the client goes before the objects it was given
    // pointers to. Keep it last.
    QTemporaryDir secretDir;
    TestHttpServer server;
    QNetworkAccessManager network;
    VirtualClock clock;
    RecordingPresenter messages;
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<TokenHolder> tokens;
    std::unique_ptr<ApiClient> client;
};

} // namespace velmora::testing
