/*
 * Defines the permission codes as named constants and declares the functions that turn codes and
 * roles into decisions. For a path check the caller passes the user's permission list;
 * canAccessByPermission() finds the path's row in the routePermissions() table and asks whether
 * the list holds that row's code. Roles are a separate scale: roleRank() turns a name into a
 * number to compare and plays no part in the path check. No user state is kept here, so callers
 * supply the current list or role with each call.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmora {

// Permission vocabulary: domain ":" action, "*:*" grants everything.
namespace PermissionCodes {
// Each use declares one constant: the row for PROJECT_VIEW becomes inline constexpr char
// PROJECT_VIEW[] = "project:view"; with the semicolon supplied by the macro, which is why the rows
// end without one. inline lets many source files include the header and share one array, so no
// separate definition is needed. The constants are plain char arrays and need no construction at
// start-up; code that compares them with a QStringList wraps them in QLatin1String or converts
// them with fromLatin1(), so the codes must stay within Latin-1.
#define VELMORA_PERMISSION(NAME, CODE) inline constexpr char NAME[] = CODE;
// Codes are compared as whole strings and never split: holding "alarm:view" does not grant
// "alarm:rule:view", and "*:*" works only because the checks look for it by itself. Some codes
// have two names, such as USER_VIEW and SYSTEM_USER_VIEW for "system:user:view", and the ROLE_
// names are paired in the same way; change both of a pair together. A name need not mirror its
// code: HISTORICAL_TREND_VIEW is "trend:view".
VELMORA_PERMISSION(PROJECT_CREATE, "project:create")
VELMORA_PERMISSION(PROJECT_EDIT, "project:edit")
VELMORA_PERMISSION(PROJECT_DELETE, "project:delete")
VELMORA_PERMISSION(PROJECT_VIEW, "project:view")
VELMORA_PERMISSION(PROJECT_CONFIG, "project:config")
VELMORA_PERMISSION(DEVICE_CREATE, "device:create")
VELMORA_PERMISSION(DEVICE_EDIT, "device:edit")
VELMORA_PERMISSION(DEVICE_DELETE, "device:delete")
VELMORA_PERMISSION(DEVICE_VIEW, "device:view")
VELMORA_PERMISSION(DEVICE_IMPORT, "device:import")
VELMORA_PERMISSION(DEVICE_EXPORT, "device:export")
VELMORA_PERMISSION(DEVICE_CONNECT, "device:connect")
VELMORA_PERMISSION(DEVICE_GROUP_CREATE, "device_group:create")
VELMORA_PERMISSION(DEVICE_GROUP_EDIT, "device_group:edit")
VELMORA_PERMISSION(DEVICE_GROUP_DELETE, "device_group:delete")
VELMORA_PERMISSION(DEVICE_GROUP_VIEW, "device_group:view")
VELMORA_PERMISSION(DATATAG_CREATE, "datatag:create")
VELMORA_PERMISSION(DATATAG_EDIT, "datatag:edit")
VELMORA_PERMISSION(DATATAG_DELETE, "datatag:delete")
VELMORA_PERMISSION(DATATAG_VIEW, "datatag:view")
VELMORA_PERMISSION(DATATAG_IMPORT, "datatag:import")
VELMORA_PERMISSION(DATATAG_EXPORT, "datatag:export")
VELMORA_PERMISSION(DATATAG_WRITE, "datatag:write")
VELMORA_PERMISSION(PLUGIN_CREATE, "plugin:create")
VELMORA_PERMISSION(PLUGIN_EDIT, "plugin:edit")
VELMORA_PERMISSION(PLUGIN_DELETE, "plugin:delete")
VELMORA_PERMISSION(PLUGIN_VIEW, "plugin:view")
VELMORA_PERMISSION(PLUGIN_CONFIG, "plugin:config")
VELMORA_PERMISSION(ALARM_VIEW, "alarm:view")
VELMORA_PERMISSION(ALARM_ACK, "alarm:ack")
VELMORA_PERMISSION(ALARM_CONFIGURE, "alarm:configure")
VELMORA_PERMISSION(ALARM_RULE_VIEW, "alarm:rule:view")
VELMORA_PERMISSION(ALARM_RULE_CREATE, "alarm:rule:create")
VELMORA_PERMISSION(ALARM_RULE_EDIT, "alarm:rule:edit")
VELMORA_PERMISSION(ALARM_RULE_DELETE, "alarm:rule:delete")
VELMORA_PERMISSION(SCRIPT_CREATE, "script:create")
VELMORA_PERMISSION(SCRIPT_EDIT, "script:edit")
VELMORA_PERMISSION(SCRIPT_DELETE, "script:delete")
VELMORA_PERMISSION(SCRIPT_EXECUTE, "script:execute")
VELMORA_PERMISSION(SCRIPT_VIEW, "script:view")
VELMORA_PERMISSION(REPORT_CREATE, "report:create")
VELMORA_PERMISSION(REPORT_EDIT, "report:edit")
VELMORA_PERMISSION(REPORT_DELETE, "report:delete")
VELMORA_PERMISSION(REPORT_VIEW, "report:view")
VELMORA_PERMISSION(REPORT_EXPORT, "report:export")
VELMORA_PERMISSION(TEMPLATE_CREATE, "template:create")
VELMORA_PERMISSION(TEMPLATE_EDIT, "template:edit")
VELMORA_PERMISSION(TEMPLATE_DELETE, "template:delete")
VELMORA_PERMISSION(TEMPLATE_IMPORT, "template:import")
VELMORA_PERMISSION(TEMPLATE_EXPORT, "template:export")
VELMORA_PERMISSION(TEMPLATE_VIEW, "template:view")
VELMORA_PERMISSION(SYSTEM_SETTINGS, "system:settings")
VELMORA_PERMISSION(SYSTEM_DICT, "system:dict")
VELMORA_PERMISSION(SYSTEM_INFO, "system:info")
VELMORA_PERMISSION(SYSTEM_MENU, "system:menu")
VELMORA_PERMISSION(SYSTEM_MENU_CONFIG, "system:menu:config")
VELMORA_PERMISSION(SYSTEM_CONFIG, "system:config")
VELMORA_PERMISSION(SYSTEM_AUDIT, "system:audit")
VELMORA_PERMISSION(SYSTEM_BASE_SERVICES, "system:base_services")
VELMORA_PERMISSION(SYSTEM_OPERATION_LOG, "system:operation_log")
VELMORA_PERMISSION(USER_CREATE, "system:user:create")
VELMORA_PERMISSION(USER_EDIT, "system:user:edit")
VELMORA_PERMISSION(USER_DELETE, "system:user:delete")
VELMORA_PERMISSION(USER_VIEW, "system:user:view")
VELMORA_PERMISSION(SYSTEM_USER_CREATE, "system:user:create")
VELMORA_PERMISSION(SYSTEM_USER_EDIT, "system:user:edit")
VELMORA_PERMISSION(SYSTEM_USER_DELETE, "system:user:delete")
VELMORA_PERMISSION(SYSTEM_USER_VIEW, "system:user:view")
VELMORA_PERMISSION(ROLE_CREATE, "system:role:create")
VELMORA_PERMISSION(ROLE_EDIT, "system:role:edit")
VELMORA_PERMISSION(ROLE_DELETE, "system:role:delete")
VELMORA_PERMISSION(ROLE_VIEW, "system:role:view")
VELMORA_PERMISSION(SYSTEM_ROLE_CREATE, "system:role:create")
VELMORA_PERMISSION(SYSTEM_ROLE_EDIT, "system:role:edit")
VELMORA_PERMISSION(SYSTEM_ROLE_DELETE, "system:role:delete")
VELMORA_PERMISSION(SYSTEM_ROLE_VIEW, "system:role:view")
VELMORA_PERMISSION(POSITION_CREATE, "system:position:create")
VELMORA_PERMISSION(POSITION_EDIT, "system:position:edit")
VELMORA_PERMISSION(POSITION_DELETE, "system:position:delete")
VELMORA_PERMISSION(POSITION_VIEW, "system:position:view")
VELMORA_PERMISSION(HISTORICAL_TREND_VIEW, "trend:view")
VELMORA_PERMISSION(REALTIME_TREND_VIEW, "trend:realtime:view")
VELMORA_PERMISSION(ALL, "*:*")
#undef VELMORA_PERMISSION
} // namespace PermissionCodes

// Console path -> the one permission it needs. Order matters: the first key
// that is a prefix (followed by "/") wins.
const std::vector<std::pair<QString, QString>> &routePermissions();

// The guard's check of a path against a permission list. Paths are compared
// exactly and case-sensitively.
bool canAccessByPermission(const QString &path, const QStringList &userPermissions);

// viewer 0, user 1, admin 2; an unknown or missing role ranks below all (-1).
int roleRank(const QString &role);

} // namespace velmora
