#pragma once

#include "app/navigation_guard.h"
#include "core/base/result.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class AuthState;
class MenuState;

// Login and permission check before every navigation. It fails closed: a
// console route is always checked against the session's permissions, even
// when no profile could be loaded (then the list is empty).
class AccessGuard : public QObject, public NavigationGuard
{
    Q_OBJECT
public:
    AccessGuard(AuthState *auth, MenuState *menu, QObject *parent = nullptr);

    void check(const RouteMatch &to, GuardCallback done) override;

private:
    void checkLoggedIn(const RouteMatch &to, GuardCallback done);
    void checkConsoleAccess(const RouteMatch &to, GuardCallback done);
    GuardDecision permissionDecision(const QString &path) const;
    bool restoreSucceeded(const Status &restored);

    QPointer<AuthState> m_auth;
    QPointer<MenuState> m_menu;
    bool m_restoreFailed = false;
};

} // namespace velmora
