#pragma once

#include "core/base/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

using StatusCallback = std::function<void(Status)>;

// What the router and the permission helpers need from the window's session.
// The session area implements it; callbacks may run at once or later, but
// exactly once.
class AuthState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // True while an access token is held.
    virtual bool isAuthenticated() const = 0;
    // Whether restoreSession() already ran in this window.
    virtual bool sessionRestored() const = 0;
    // Restores the session from stored credentials; failure text in the status.
    virtual void restoreSession(StatusCallback done) = 0;
    virtual bool hasProfile() const = 0;
    // The profile's role ("viewer", "user", "admin"); empty without a profile.
    virtual QString role() const = 0;
    virtual QStringList permissions() const = 0;
    // Used by screenshot mode with the credentials from the environment.
    virtual void login(const QString &username, const QString &password, StatusCallback done) = 0;

signals:
    void changed();
};

// The console's menu tree, loaded once per window before the first console route.
class MenuState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool loaded() const = 0;
    virtual void loadMenu(StatusCallback done) = 0;
};

// Stand-in until the session area lands: nobody is logged in, so every
// protected route ends at the login view.
class LoggedOutAuthState : public AuthState
{
    Q_OBJECT
public:
    using AuthState::AuthState;

    bool isAuthenticated() const override { return false; }
    bool sessionRestored() const override { return m_restored; }
    void restoreSession(StatusCallback done) override;
    bool hasProfile() const override { return false; }
    QString role() const override { return {}; }
    QStringList permissions() const override { return {}; }
    void login(const QString &username, const QString &password, StatusCallback done) override;

private:
    bool m_restored = false;
};

// Stand-in for the console's menu store: nothing to load.
class EmptyMenuState : public MenuState
{
    Q_OBJECT
public:
    using MenuState::MenuState;

    bool loaded() const override { return true; }
    void loadMenu(StatusCallback done) override { done({}); }
};

} // namespace velmora
