#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace velmora {

class ApiClient;
class AuthStore;
class ConnectionStore;
class MessagePresenter;
class PageService;
class SecretStore;
class Clock;
class TokenHolder;

// Everything one window needs to talk to the server: its tokens, HTTP client,
// session store, connection store and page service. Windows share only the
// secret store and the network manager's cookie jar.
class WindowSession : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QUrl serverUrl;
        QNetworkAccessManager *network = nullptr; // shared cookie jar: cookie-mode sessions span windows
        SecretStore *secrets = nullptr;
        Clock *clock = nullptr; // null: the process clock
        MessagePresenter *messages = nullptr;
    };

    explicit WindowSession(const Config &config, QObject *parent = nullptr);
    ~WindowSession() override;

    ApiClient &client() { return *m_client; }
    TokenHolder &tokens() { return *m_tokens; }
    AuthStore &auth() { return *m_auth; }
    ConnectionStore &connection() { return *m_connection; }
    PageService &pages() { return *m_pages; }

private:
    TokenHolder *m_tokens;
    std::unique_ptr<ApiClient> m_client;
    AuthStore *m_auth;
    ConnectionStore *m_connection;
    PageService *m_pages;
};

} // namespace velmora
