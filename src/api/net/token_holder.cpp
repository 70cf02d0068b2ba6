/*
 * Holds one window's access and refresh tokens and follows refresh token rotations through a map
 * shared by the whole process. Memory and storage change separately: setRefreshToken() writes
 * nothing to the SecretStore, and clearTokens() leaves the stored token in place until
 * persistRefreshToken() is called with an empty string.
 */
#include "api/net/token_holder.h"

#include "api/net/secret_store.h"

#include <QHash>

namespace velmora {
namespace {

// Used token -> the token issued for it, for the whole process.
QHash<QString, QString> &rotations()
{
    static QHash<QString, QString> chain;
    return chain;
}

} // namespace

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
    // Cleared first, so that a tokenChanged listener run by setToken() already finds both tokens
    // gone.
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

void TokenHolder::recordRotation(const QString &used, const QString &issued)
{
    if (!used.isEmpty() && used != issued)
        rotations().insert(used, issued);
}

QString TokenHolder::currentRefreshToken() const
{
    // With A→B and B→C recorded, a holder still at A takes two steps and returns C. m_refreshToken
    // itself stays A.
    QString token = m_refreshToken;
    // Bounded by the chain's length, and a cycle cannot form since the server never reissues.
    for (qsizetype steps = rotations().size(); steps > 0 && rotations().contains(token); --steps)
        token = rotations().value(token);
    return token;
}

bool TokenHolder::hasBearerRefreshToken() const
{
    return !m_refreshToken.isEmpty() && m_refreshToken != HTTP_ONLY;
}

} // namespace velmora
