/*
 * Holds the table that ties console paths to permission codes and the two pure checks built on
 * permissions and roles. canAccessByPermission() lets through paths outside the console, the
 * console root and holders of the wildcard, and only then searches the table, first for an exact
 * key and then for a parent path.
 */
#include "app/permissions.h"

namespace velmora {

const std::vector<std::pair<QString, QString>> &routePermissions()
{
    using namespace PermissionCodes;
    // Built once on the first call and kept until exit, so the returned reference stays valid; C++
    // makes this initialisation thread-safe.
    static const std::vector<std::pair<QString, QString>> table = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"/system/projects", PROJECT_VIEW},
            {"/system/projects/", PROJECT_VIEW},
            {"/system/page-management", PROJECT_VIEW},
            {"/system/preview", PROJECT_VIEW},
            {"/system/devices", DEVICE_VIEW},
            {"/system/device-monitor", DEVICE_VIEW},
            {"/system/plugins", PLUGIN_VIEW},
            {"/system/alarms", ALARM_VIEW},
            {"/system/realtime-alarms", ALARM_VIEW},
            {"/system/scripts", SCRIPT_VIEW},
            {"/system/script-templates", SCRIPT_VIEW},
            {"/system/reports", REPORT_VIEW},
            {"/system/control-logs", REPORT_VIEW},
            {"/system/templates", TEMPLATE_VIEW},
            {"/system/settings", SYSTEM_SETTINGS},
            {"/system/dict", SYSTEM_DICT},
            {"/system/info", SYSTEM_INFO},
            {"/system/health", SYSTEM_INFO},
            {"/system/database-ops", SYSTEM_SETTINGS},
            {"/system/base-services", SYSTEM_BASE_SERVICES},
            {"/system/ws-monitor", SYSTEM_SETTINGS},
            {"/system/ai-config", SYSTEM_CONFIG},
            {"/system/terminal", SYSTEM_SETTINGS},
            {"/system/menus", SYSTEM_MENU_CONFIG},
            {"/system/notification-channels", SYSTEM_CONFIG},
            {"/system/users", SYSTEM_USER_VIEW},
            {"/system/roles", SYSTEM_ROLE_VIEW},
            {"/system/positions", POSITION_VIEW},
            {"/system/historical-trend", HISTORICAL_TREND_VIEW},
            {"/system/real-time-trend", REALTIME_TREND_VIEW},
            {"/system/timer-config", SYSTEM_SETTINGS},
            {"/system/operation-logs", SYSTEM_OPERATION_LOG},
            {"/system/error-logs", SYSTEM_OPERATION_LOG},
            {"/system/permission-audit-logs", SYSTEM_OPERATION_LOG},
            {"/system/app-logs", SYSTEM_SETTINGS},
        };
        std::vector<std::pair<QString, QString>> out;
        for (const auto &[path, code] : rows)
            out.emplace_back(QString::fromLatin1(path), QString::fromLatin1(code));
        return out;
    }();
    return table;
}

bool canAccessByPermission(const QString &path, const QStringList &userPermissions)
{
    if (!path.startsWith(QLatin1String("/system")))
        return true;
    if (path == QLatin1String("/system") || path == QLatin1String("/system/"))
        return true;
    if (userPermissions.contains(QLatin1String(PermissionCodes::ALL)))
        return true;
    const auto &table = routePermissions();
    // The whole table is searched for an exact key before any prefix is tried, so a path's own row
    // beats a parent's row wherever it stands. The first hit decides, also when the answer is no.
    for (const auto &[key, code] : table) {
        if (path == key)
            return userPermissions.contains(code);
    }
    for (const auto &[key, code] : table) {
        // The added slash limits the match to real sub-paths: "/system/info/cpu" falls under
        // "/system/info", while "/system/information" does not.
        if (path.startsWith(key + QLatin1Char('/')))
            return userPermissions.contains(code);
    }
    // No row covers the path, so no permission is asked for.
    return true;
}

int roleRank(const QString &role)
{
    // Names are compared case-sensitively, so "Admin" gets -1.
    if (role == QLatin1String("viewer"))
        return 0;
    if (role == QLatin1String("user"))
        return 1;
    if (role == QLatin1String("admin"))
        return 2;
    // Below viewer, so an unknown role fails even a check for the lowest known role.
    return -1;
}

} // namespace velmora
