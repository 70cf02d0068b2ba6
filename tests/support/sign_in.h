#pragma once

#include "core/base/result.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace velmora {
class ApiClient;
class Clock;
class FileSecretStore;
class TokenHolder;
} // namespace velmora

namespace velmora::testing {

// Logs in through the session store, as the login view does, and waits for
// the server's answer; the tokens land in the client's token holder.
Status signIn(ApiClient &client, const QString &user, const QString &password);

// An ApiClient of its own for a server, its tokens kept in a throw-away folder.
class SignedInClient
{
public:
    SignedInClient();
    ~SignedInClient();

    Status signIn(const QUrl &server, QNetworkAccessManager &network, Clock &clock, const QString &user,
                  const QString &password);
    ApiClient &client() { return *m_client; }
    TokenHolder &tokens() { return *m_tokens; }

private:
    QTemporaryDir m_secretDir;
    std::unique_ptr<FileSecretStore> m_secrets;
    std::unique_ptr<TokenHolder> m_tokens;
    std::unique_ptr<ApiClient> m_client;
};

} // namespace velmora::testing
