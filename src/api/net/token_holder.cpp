#include "api/net/token_holder.h"

#include "api/net/secret_store.h"

namespace velmora {

TokenHolder::TokenHolder(SecretStore &secrets, QObject *parent) : QObject(parent), m_secrets(secrets) {}

void TokenHolder::setToken(const QString &token)
{
    if (m_token == token)
        return;
    m_token = token;
    emit tokenChanged();
}

void TokenHolder::setRefreshToken(const QString &token)
{
    m_refreshToken = token;
}

void TokenHolder::clearTokens()
{
    m_refreshToken.clear();
    setToken(QString());
}

void TokenHolder::persistRefreshToken(const QString &token)
{
    if (token.isEmpty() || token == HTTP_ONLY)
        m_secrets.remove(REFRESH_TOKEN_KEY);
    else
        m_secrets.write(REFRESH_TOKEN_KEY, token);
}

void TokenHolder::loadPersistedRefreshToken(QObject *context, std::function<void(std::optional<QString>)> done)
{
    m_secrets.read(REFRESH_TOKEN_KEY, context, std::move(done));
}

bool TokenHolder::hasBearerRefreshToken() const
{
    return !m_refreshToken.isEmpty() && m_refreshToken != HTTP_ONLY;
}

} // namespace velmora
