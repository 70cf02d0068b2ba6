/*
 * Answers role and permission questions by reading the AuthState on each call. Role questions go
 * through role(), and code questions end in hasPermission(), so the wildcard rule lives in one
 * place. A null AuthState gives an empty role and an empty permission list.
 */
#include "app/permission_access.h"

#include "app/auth_state.h"
#include "app/permissions.h"

#include <algorithm>

namespace velmora {

QString PermissionAccess::role() const
{
    return m_auth && m_auth->hasProfile() ? m_auth->role() : QString();
}

bool PermissionAccess::isAtLeast(const QString &wanted) const
{
    const QString own = role();
    // Needed because an empty role ranks -1, which would pass against a wanted role that is
    // unknown and also ranks -1.
    if (own.isEmpty())
        return false;
    // Example: "user" (1) passes for "viewer" (0), but "viewer" fails for "user".
    return roleRank(own) >= roleRank(wanted);
}

bool PermissionAccess::isAdmin() const
{
    return role() == QLatin1String("admin");
}

bool PermissionAccess::canEdit() const
{
    return isAtLeast(QStringLiteral("user"));
}

bool PermissionAccess::canDelete() const
{
    return isAtLeast(QStringLiteral("admin"));
}

bool PermissionAccess::canManage() const
{
    return isAtLeast(QStringLiteral("admin"));
}

bool PermissionAccess::isReadonly() const
{
    return role() == QLatin1String("viewer");
}

QStringList PermissionAccess::getUserPermissions() const
{
    return m_auth ? m_auth->permissions() : QStringList();
}

bool PermissionAccess::hasPermission(const QString &code) const
{
    const QStringList held = getUserPermissions();
    return held.contains(QLatin1String(PermissionCodes::ALL)) || held.contains(code);
}

bool PermissionAccess::hasAllPermissions(const QStringList &codes) const
{
    // An empty list gives true, whoever the user is.
    return std::all_of(codes.cbegin(), codes.cend(), [this](const QString &c) { return hasPermission(c); });
}

bool PermissionAccess::hasAnyPermission(const QStringList &codes) const
{
    // An empty list gives false, even for a holder of "*:*", as there is no code to test.
    return std::any_of(codes.cbegin(), codes.cend(), [this](const QString &c) { return hasPermission(c); });
}

bool PermissionAccess::canAccessDeviceGroup() const
{
    using namespace PermissionCodes;
    // One code is enough: holding only "device_group:edit" passes.
    return hasAnyPermission({QLatin1String(DEVICE_GROUP_VIEW), QLatin1String(DEVICE_GROUP_CREATE),
                             QLatin1String(DEVICE_GROUP_EDIT), QLatin1String(DEVICE_GROUP_DELETE)});
}

bool PermissionAccess::canAccessDevice() const
{
    using namespace PermissionCodes;
    return hasAnyPermission({QLatin1String(DEVICE_VIEW), QLatin1String(DEVICE_CREATE)});
}

} // namespace velmora
