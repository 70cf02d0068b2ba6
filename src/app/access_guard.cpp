#include "app/access_guard.h"

#include "app/auth_state.h"
#include "app/permissions.h"

namespace velmora {

namespace {

const QString LOGIN = QStringLiteral("/login");
const QString CONSOLE_HOME = QStringLiteral("/system");

} // namespace

AccessGuard::AccessGuard(AuthState *auth, MenuState *menu, QObject *parent) :
    QObject(parent),
    m_auth(auth),
    m_menu(menu)
{
}

void AccessGuard::check(const RouteMatch &to, GuardCallback done)
{
    if (!m_auth || !to.record) {
        done(to.record && to.record->requiresAuth ? GuardDecision::redirect(LOGIN) : GuardDecision::proceed());
        return;
    }
    const bool requiresAuth = to.record->requiresAuth;

    if (requiresAuth && !m_auth->isAuthenticated()) {
        if (m_auth->sessionRestored()) {
            done(GuardDecision::redirect(LOGIN));
            return;
        }
        QPointer<AccessGuard> self(this);
        m_auth->restoreSession([self, to, done](Status restored) {
            if (!self || !self->restoreSucceeded(restored)) {
                done(GuardDecision::redirect(LOGIN));
                return;
            }
            self->checkLoggedIn(to, done);
        });
        return;
    }

    // After a failed restore the token is unusable: keep the login view instead
    // of bouncing between it and the console.
    if (to.record->guest && m_auth->isAuthenticated() && !m_restoreFailed) {
        done(GuardDecision::redirect(CONSOLE_HOME));
        return;
    }

    if (requiresAuth) {
        checkLoggedIn(to, done);
        return;
    }
    if (!to.record->guest && !m_auth->isAuthenticated() && !m_auth->sessionRestored()) {
        // A public view (the preview) opened in a window of its own still acts with the signed-in
        // user's rights when a session is stored; without one it opens all the same.
        m_auth->restoreSession([done](Status) { done(GuardDecision::proceed()); });
        return;
    }
    done(GuardDecision::proceed());
}

void AccessGuard::checkLoggedIn(const RouteMatch &to, GuardCallback done)
{
    if (m_auth->hasProfile()) {
        checkConsoleAccess(to, done);
        return;
    }
    QPointer<AccessGuard> self(this);
    m_auth->restoreSession([self, to, done](Status restored) {
        if (!self || !self->restoreSucceeded(restored)) {
            done(GuardDecision::redirect(LOGIN));
            return;
        }
        self->checkConsoleAccess(to, done);
    });
}

void AccessGuard::checkConsoleAccess(const RouteMatch &to, GuardCallback done)
{
    if (!to.path.startsWith(CONSOLE_HOME)) {
        done(GuardDecision::proceed());
        return;
    }
    if (m_menu && !m_menu->loaded()) {
        QPointer<AccessGuard> self(this);
        const QString path = to.path;
        // A menu that fails to load is retried on the next console navigation;
        // the permission check runs either way.
        m_menu->loadMenu([self, path, done](Status) {
            done(self ? self->permissionDecision(path) : GuardDecision::redirect(LOGIN));
        });
        return;
    }
    done(permissionDecision(to.path));
}

bool AccessGuard::restoreSucceeded(const Status &restored)
{
    if (!restored.ok())
        qInfo().noquote() << "[Auth] session restore failed:" << restored.error();
    m_restoreFailed = !m_auth || !restored.ok() || !m_auth->isAuthenticated();
    return !m_restoreFailed;
}

GuardDecision AccessGuard::permissionDecision(const QString &path) const
{
    if (!m_auth)
        return GuardDecision::redirect(LOGIN);
    return canAccessByPermission(path, m_auth->permissions()) ? GuardDecision::proceed()
                                                              : GuardDecision::redirect(CONSOLE_HOME);
}

} // namespace velmora
