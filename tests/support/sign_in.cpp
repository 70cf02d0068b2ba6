/*
 * Logs an ApiClient in and turns the callback's answer into a return value by running the event
 * loop until it comes. SignedInClient builds the client and its token storage first, then takes
 * the same path.
 */
#include "support/sign_in.h"

#include "support/test_http_server.h"

#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"
#include "api/session/auth_store.h"

#include <optional>

namespace velmora::testing {

Status signIn(ApiClient &client, const QString &user, const QString &password)
{
    AuthStore auth(client);
    // Empty means no answer yet. A refused login is still an answer and ends the wait.
    std::optional<Status> answer;
    auth.login(user, password, [&](const Status &s) { answer = s; });
    if (!waitUntil([&] { return answer.has_value(); }))
        return Status::failure(QStringLiteral("no answer to the login"));
    return *answer;
}

// Defined here because unique_ptr needs the complete types, which the header only declares.
SignedInClient::SignedInClient() = default;
SignedInClient::~SignedInClient() = default;

Status SignedInClient::signIn(const QUrl &server, QNetworkAccessManager &network, Clock &clock, const QString &user,
                              const QString &password)
{
    // Built in order of need: the holder uses the secrets, and the client points to the holder.
    m_secrets = std::make_unique<FileSecretStore>(m_secretDir.path());
    m_tokens = std::make_unique<TokenHolder>(*m_secrets);
    ApiClient::Dependencies deps;
    deps.serverUrl = server;
    deps.network = &network;
    deps.clock = &clock;
    deps.tokens = m_tokens.get();
    m_client = std::make_unique<ApiClient>(deps);
    // Qualified because the member of the same name hides the free function.
    return testing::signIn(*m_client, user, password);
}

} // namespace velmora::testing
