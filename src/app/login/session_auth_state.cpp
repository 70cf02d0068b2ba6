/*
 * Adapts the session's AuthStore to the AuthState interface by forwarding each call, with no copy
 * of the login data kept here.
 */
#include "app/login/session_auth_state.h"

#include "api/session/auth_store.h"

namespace velmora {

SessionAuthState::SessionAuthState(AuthStore &auth, QObject *parent) : AuthState(parent), m_auth(auth)
{
    // Signal to signal: listeners need to know only AuthState, and Qt drops the link when either
    // object is destroyed.
    connect(&auth, &AuthStore::changed, this, &AuthState::changed);
}

bool SessionAuthState::isAuthenticated() const
{
    return m_auth.isAuthenticated();
}

bool SessionAuthState::sessionRestored() const
{
    return m_auth.sessionRestored();
}

void SessionAuthState::restoreSession(StatusCallback done)
{
    // A failed restoration is not an error: the guard then finds nobody logged in.
    m_auth.restoreSession([done](bool) { done(Status()); });
}

// Asks for the user record, a separate question from isAuthenticated().
bool SessionAuthState::hasProfile() const
{
    return m_auth.hasUser();
}

QString SessionAuthState::role() const
{
    return m_auth.role();
}

QStringList SessionAuthState::permissions() const
{
    return m_auth.permissions();
}

void SessionAuthState::login(const QString &username, const QString &password, StatusCallback done)
{
    m_auth.login(username, password, std::move(done));
}

} // namespace velmora
