#pragma once

#include "core/base/result.h"
#include "api/net/api_call.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora {

class ApiClient;
class TokenHolder;

// The window's session (store id "auth"): who is logged in, with which
// tokens and permissions. Password, registration and QR logins, restoration
// from the stored refresh token, logout.
class AuthStore : public QObject
{
    Q_OBJECT
public:
    static inline const QString STORE_ID = QStringLiteral("auth");
    using Done = std::function<void(const Status &)>;

    AuthStore(ApiClient &client, QObject *parent = nullptr);

    const QJsonObject &user() const { return m_user; }
    bool hasUser() const { return !m_user.isEmpty(); }
    QString token() const { return m_token; }
    QString refreshToken() const { return m_refreshToken; }
    bool loading() const { return m_loading; }
    const QStringList &permissions() const { return m_permissions; }
    const QStringList &menuIds() const { return m_menuIds; }
    bool sessionRestored() const { return m_sessionRestored; }
    bool isAuthenticated() const { return !m_token.isEmpty(); }
    bool isAdmin() const;
    QString role() const;

    // Failure texts are the server's message, else the failure's own text.
    void login(const QString &username, const QString &password, Done done);
    struct Registration
    {
        QString username, password, email, displayName;
    };
    void registerUser(const Registration &data, Done done);
    void loginWithWechat(const QJsonObject &user, Done done);
    void logout(Done done = {});
    void restoreSession(std::function<void(bool)> done);
    // A saved profile's reply: its members replace the user's; permissions stay as loaded.
    void mergeIntoUser(const QJsonObject &fields);

    // The text a login form shows for a failed request.
    QString failureText(const ApiError &error) const;

signals:
    void changed();

private:
    void submitCredentials(const QString &path, const QJsonObject &body, Done done);
    void acceptSession(const QJsonObject &data, Done done);
    void loadPermissions(const QJsonObject &profile, std::function<void()> done);
    void applyRole(const QJsonObject &role);
    void fallbackPermissions();
    void finishRestore(bool ok);
    void clearLocal();

    ApiClient &m_client;
    TokenHolder &m_tokens;
    QJsonObject m_user;
    QString m_token;
    QString m_refreshToken;
    bool m_loading = false;
    QStringList m_permissions;
    QStringList m_menuIds;
    bool m_sessionRestored = false;
    std::vector<std::function<void(bool)>> m_restoreWaiters;
    bool m_restoring = false;
};

} // namespace velmora
