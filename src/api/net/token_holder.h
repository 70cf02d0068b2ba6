#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class SecretStore;

// The window's tokens: the access token only in memory, the refresh token in
// memory and persisted through the SecretStore so a later start can restore.
class TokenHolder : public QObject
{
    Q_OBJECT
public:
    static inline const QString HTTP_ONLY = QStringLiteral("httpOnly");
    static inline const QString REFRESH_TOKEN_KEY = QStringLiteral("xq_auth_refresh_token");

    explicit TokenHolder(SecretStore &secrets, QObject *parent = nullptr);

    QString getToken() const { return m_token; }
    void setToken(const QString &token);
    QString getRefreshToken() const { return m_refreshToken; }
    void setRefreshToken(const QString &token);
    void clearTokens();

    // Stores the token, or removes the stored one when given nothing or the cookie marker.
    void persistRefreshToken(const QString &token);
    void loadPersistedRefreshToken(QObject *context, std::function<void(std::optional<QString>)> done);

    // A real refresh token (not the cookie-mode marker) is held in memory.
    bool hasBearerRefreshToken() const;

    // The server takes each refresh token once. Every window of the process holds
    // the session's token, so a refresh by one window is recorded here, and the
    // others follow it from the token they hold instead of presenting a used one
    // (which would end the session everywhere).
    void recordRotation(const QString &used, const QString &issued);
    // The newest token of this holder's chain: its own, or what a sibling rotated it to.
    QString currentRefreshToken() const;

signals:
    void tokenChanged();

private:
    SecretStore &m_secrets;
    QString m_token;
    QString m_refreshToken;
};

} // namespace velmora
