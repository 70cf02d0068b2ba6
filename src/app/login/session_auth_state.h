/*
 * Declares an AuthState that answers from a session store it refers to but does not own.
 */
#pragma once

#include "app/auth_state.h"

namespace velmora {

class AuthStore;

// The router's view of the window's session store.
class SessionAuthState : public AuthState
{
    Q_OBJECT
public:
    explicit SessionAuthState(AuthStore &auth, QObject *parent = nullptr);

    bool isAuthenticated() const override;
    bool sessionRestored() const override;
    void restoreSession(StatusCallback done) override;
    bool hasProfile() const override;
    QString role() const override;
    QStringList permissions() const override;
    void login(const QString &username, const QString &password, StatusCallback done) override;

private:
    // Must outlive this object, since every override calls through it.
    AuthStore &m_auth;
};

} // namespace velmora
