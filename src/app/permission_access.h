#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class AuthState;

// The permission questions views ask about the window's user. Answers are read
// from the session each time, so they follow logins and logouts.
class PermissionAccess
{
public:
    explicit PermissionAccess(const AuthState *auth) : m_auth(auth) {}

    QString role() const; // empty without a profile
    bool isAdmin() const;
    bool canEdit() const;
    bool canDelete() const;
    bool canManage() const;
    bool isReadonly() const;
    bool isAtLeast(const QString &role) const;

    bool hasPermission(const QString &code) const;
    bool hasAllPermissions(const QStringList &codes) const;
    bool hasAnyPermission(const QStringList &codes) const;
    QStringList getUserPermissions() const;

    bool canAccessDeviceGroup() const;
    bool canAccessDevice() const;

private:
    const AuthState *m_auth;
};

inline PermissionAccess usePermission(const AuthState *auth)
{
    return PermissionAccess(auth);
}

} // namespace velmora
