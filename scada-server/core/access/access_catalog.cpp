/*
 * Holds the permission catalogue and the default menu as fixed tables and turns them into JSON and
 * string lists. Permission codes are built from one category table, and the viewer and engineer
 * sets are filtered from the full list, so a new table entry reaches the registry and every role
 * whose filter lets it through. The menu tree is a table of its own, without links to the
 * permission codes, and menuIds() flattens any tree of that shape.
 */
#include "scada-server/core/access/access_catalog.h"

namespace velmora::server {

namespace {
// One group of permissions. The prefix is separate from the module because they can differ: module
// "alarm_rule" has the prefix "alarm:rule". Only pointers are stored, so the texts must be
// literals or otherwise outlive the table.
struct Category
{
    const char *module;
    const char *label;
    QList<const char *> actions; // appended to the code prefix
    const char *prefix;
};

const QList<Category> &categories()
{
    // Built once, on the first call. The order of rows and actions is the order of the registry
    // and of the code lists. An action may contain a colon itself: "menu:config" under "system"
    // becomes "system:menu:config".
    static const QList<Category> list{
        {"project", "Projects", {"create", "edit", "delete", "view", "config"}, "project"},
        {"device", "Devices", {"create", "edit", "delete", "view", "import", "export", "connect"}, "device"},
        {"device_group", "Device groups", {"create", "edit", "delete", "view"}, "device_group"},
        {"datatag", "Data tags", {"create", "edit", "delete", "view", "import", "export", "write"}, "datatag"},
        {"plugin", "Plugins", {"create", "edit", "delete", "view", "config"}, "plugin"},
        {"alarm", "Alarms", {"view", "ack", "configure"}, "alarm"},
        {"alarm_rule", "Alarm rules", {"view", "create", "edit", "delete"}, "alarm:rule"},
        {"script", "Scripts", {"create", "edit", "delete", "execute", "view"}, "script"},
        {"report", "Reports", {"create", "edit", "delete", "view", "export"}, "report"},
        {"template", "Templates", {"create", "edit", "delete", "import", "export", "view"}, "template"},
        {"system",
         "System",
         {"settings", "dict", "info", "menu", "menu:config", "config", "audit", "base_services", "operation_log"},
         "system"},
        {"system_user", "Users", {"create", "edit", "delete", "view"}, "system:user"},
        {"system_role", "Roles", {"create", "edit", "delete", "view"}, "system:role"},
        {"system_position", "Positions", {"create", "edit", "delete", "view"}, "system:position"},
        {"trend", "Trends", {"view", "realtime:view"}, "trend"},
    };
    return list;
}

// Joins prefix and action with a colon, so "alarm:rule" and "view" give "alarm:rule:view". The
// role filters below depend on this form, as they test the beginning and end of the code.
QString code(const Category &c, const char *action)
{
    return QString::fromLatin1(c.prefix) + QLatin1Char(':') + QString::fromLatin1(action);
}

// Creates an entry that is visible in both sidebar and topbar and has an empty role list. The
// children key is written only if there are children, so readers must accept entries without it.
QJsonObject menuItem(const char *id, const char *path, const char *labelKey, const char *icon, QJsonArray children = {})
{
    QJsonObject item{{QStringLiteral("id"), QString::fromLatin1(id)},
                     {QStringLiteral("path"), QString::fromLatin1(path)},
                     {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
                     {QStringLiteral("icon"), QString::fromLatin1(icon)},
                     {QStringLiteral("roles"), QJsonArray()},
                     {QStringLiteral("showInSidebar"), true},
                     {QStringLiteral("showInTopbar"), true},
                     {QStringLiteral("isDetail"), false}};
    if (!children.isEmpty())
        item.insert(QStringLiteral("children"), children);
    return item;
}
} // namespace

// Nests the codes under their categories. The code also serves as its own label, while the
// category has a separate readable one.
QJsonObject permissionRegistry()
{
    QJsonArray out;
    for (const Category &c : categories()) {
        QJsonArray codes;
        for (const char *action : c.actions)
            codes.append(
                QJsonObject{{QStringLiteral("code"), code(c, action)}, {QStringLiteral("label"), code(c, action)}});
        out.append(QJsonObject{{QStringLiteral("module"), QString::fromLatin1(c.module)},
                               {QStringLiteral("label"), QString::fromLatin1(c.label)},
                               {QStringLiteral("codes"), codes}});
    }
    return {{QStringLiteral("categories"), out}};
}

// The flat form of the table, in table order. Both role lists start from it.
QStringList allPermissionCodes()
{
    QStringList out;
    for (const Category &c : categories()) {
        for (const char *action : c.actions)
            out.append(code(c, action));
    }
    return out;
}

// Keeps codes that end in ":view" and lie outside "system:". "alarm:rule:view" and
// "trend:realtime:view" are kept; "system:user:view" and "report:export" are not. A new action is
// left out unless it ends in ":view".
QStringList viewerPermissions()
{
    QStringList out;
    for (const QString &c : allPermissionCodes()) {
        if (c.endsWith(QLatin1String(":view")) && !c.startsWith(QLatin1String("system:")))
            out.append(c);
    }
    return out;
}

// Works by exclusion: a new code is granted to engineers unless it starts with "system", ends in
// ":delete" or is "datatag:write". So "script:execute" and "datatag:edit" are included,
// "alarm:rule:delete" is not. Check this filter whenever an action is added to the table.
QStringList engineerPermissions()
{
    QStringList out;
    for (const QString &c : allPermissionCodes()) {
        // Engineers build projects and pages; administration stays with admins.
        if (!c.startsWith(QLatin1String("system")) && !c.endsWith(QLatin1String(":delete"))
            && c != QLatin1String("datatag:write"))
            out.append(c);
    }
    return out;
}

// Builds a new tree on each call, two levels deep. A group has the same path and label key as its
// first child, for example "alarm-group" and "alarms" with "/alarms", so only the id tells them
// apart. Ids must therefore stay unique over the whole tree.
QJsonArray defaultMenuTree()
{
    return {
        menuItem("overview", "", "system.nav.overview", "home"),
        menuItem("project-group", "/projects", "system.nav.projects", "folder",
                 {menuItem("projects", "/projects", "system.nav.projects", "folder"),
                  menuItem("page-management", "/page-management", "system.nav.pageManagement", "file"),
                  menuItem("page-templates", "/page-templates/canvas", "system.nav.canvasTemplates", "layout")}),
        menuItem("device-group", "/devices", "system.nav.devices", "cpu",
                 {menuItem("devices", "/devices", "system.nav.devices", "cpu"),
                  menuItem("device-monitor", "/device-monitor", "system.nav.deviceMonitor", "activity"),
                  menuItem("templates", "/templates", "system.nav.deviceTemplates", "copy"),
                  menuItem("plugins", "/plugins", "system.nav.plugins", "plug"),
                  menuItem("plugin-manager", "/plugin-manager", "system.nav.pluginManager", "grid")}),
        menuItem("alarm-group", "/alarms", "system.nav.alarms", "bell",
                 {menuItem("alarms", "/alarms", "system.nav.alarms", "bell"),
                  menuItem("realtime-alarms", "/realtime-alarms", "system.nav.realtimeAlarms", "alert"),
                  menuItem("alarm-statistics", "/alarm-statistics", "system.routes.alarmStatistics", "pie")}),
        menuItem("trend-group", "/historical-trend", "system.nav.historicalTrend", "trend",
                 {menuItem("historical-trend", "/historical-trend", "system.nav.historicalTrend", "trend"),
                  menuItem("real-time-trend", "/real-time-trend", "system.nav.realTimeTrend", "pulse")}),
        menuItem("scripts", "/scripts", "system.nav.scripts", "code"),
        menuItem("report-group", "/reports", "system.nav.reports", "report",
                 {menuItem("reports", "/reports", "system.nav.reports", "report"),
                  menuItem("control-logs", "/control-logs", "system.nav.controlLogs", "list")}),
        menuItem("access-group", "/users", "system.nav.users", "users",
                 {menuItem("users", "/users", "system.nav.users", "user"),
                  menuItem("roles", "/roles", "system.nav.roles", "shield"),
                  menuItem("positions", "/positions", "system.nav.positions", "badge"),
                  menuItem("menus", "/menus", "system.nav.menus", "menu")}),
        menuItem("system-group", "/settings", "system.settings.title", "settings",
                 {menuItem("settings", "/settings", "system.settings.title", "settings"),
                  menuItem("dict", "/dict", "system.nav.dict", "book"),
                  menuItem("info", "/info", "system.nav.info", "info"),
                  menuItem("health", "/health", "system.nav.health", "heart"),
                  menuItem("database-ops", "/database-ops", "system.nav.databaseOps", "database"),
                  menuItem("ws-monitor", "/ws-monitor", "system.nav.wsMonitor", "radio"),
                  menuItem("timer-config", "/timer-config", "system.nav.timerConfig", "clock")}),
        menuItem("log-group", "/operation-logs", "system.nav.operationLogs", "file-text",
                 {menuItem("operation-logs", "/operation-logs", "system.nav.operationLogs", "file-text"),
                  menuItem("error-logs", "/error-logs", "system.nav.errorLogs", "x-circle"),
                  menuItem("permission-audit-logs", "/permission-audit-logs", "system.nav.permissionAuditLogs",
                           "lock")}),
    };
}

// Lists ids depth first, each parent before its children: the default tree begins with "overview",
// "project-group", "projects". A missing children key reads as an empty array, which ends the
// recursion. An entry without an id adds an empty string to the list.
QStringList menuIds(const QJsonArray &tree)
{
    QStringList out;
    for (const QJsonValue &v : tree) {
        const QJsonObject item = v.toObject();
        out.append(item.value(QStringLiteral("id")).toString());
        out.append(menuIds(item.value(QStringLiteral("children")).toArray()));
    }
    return out;
}

} // namespace velmora::server
