/*
 * Builds one flat, ordered list of route patterns for a product mode and finds the first that fits
 * a path. The constructor expands the static tables below into records with full paths and ends
 * with a catch-all. Matching splits path and pattern at "/" and compares them segment by segment,
 * collecting parameters on the way. Redirects are only recorded here; following them is left to
 * the caller. Record pointers handed out point into the table's own vector, so they must not
 * outlive the table.
 */
#include "app/route_table.h"

#include <QUrl>
#include <QUrlQuery>

namespace velmora {

namespace {

// A row of the console table. The path is relative to "/system", and an empty one stands for
// "/system" itself. A row that only redirects leaves view and title empty.
struct ConsoleChild
{
    const char *path;
    const char *name;
    const char *view;
    const char *titleKey;
    const char *title;
    // The null default lets ordinary rows leave this out; the constructor turns null into an empty
    // string, which means "no redirect".
    const char *redirect = nullptr;
};

// Children of "/system", in table order.
constexpr ConsoleChild CONSOLE_CHILDREN[] = {
    {"", "system-home", "SystemHomeView", "system.nav.overview", "Overview"},
    {"projects", "projects", "ProjectListView", "system.nav.projects", "Projects"},
    {"projects/:projectId/manage", "project-manage", "ProjectManageView", "system.projectManage.title",
     "Project Management"},
    {"page-management", "page-management", "PageManagementView", "system.nav.pageManagement", "Page Management"},
    {"preview/:pageName", "system-preview", "PagePreviewTabView", "system.nav.preview", "Page Preview"},
    {"devices", "devices", "DeviceListView", "system.nav.devices", "Devices"},
    {"devices/:deviceId", "device-detail", "DeviceDetailView", "system.routes.deviceDetail", "Device Details"},
    {"device-monitor", "device-monitor", "DeviceMonitorView", "system.nav.deviceMonitor", "Device Monitor"},
    {"plugins", "plugins", "PluginListView", "system.nav.plugins", "Plugins"},
    {"plugins/:protocol", "plugin-detail", "PluginDetailView", "system.routes.pluginDetail", "Plugin Details"},
    {"plugins/:protocol/monitor", "plugin-monitor", "PluginMonitorView", "system.routes.pluginMonitor",
     "Plugin Monitor"},
    {"plugin-manager", "plugin-manager", "PluginManagerView", "system.nav.pluginManager", "Graphic Plugin Manager"},
    {"pipeline-metrics", "pipeline-metrics", "PipelineMetricsView", "system.nav.pipelineMetrics", "Pipeline Metrics"},
    {"alarms", "alarms", "AlarmListView", "system.nav.alarms", "Event Center"},
    {"realtime-alarms", "realtime-alarms", "RealtimeAlarmView", "system.nav.realtimeAlarms", "Real-time Events"},
    {"alarm-statistics", "alarm-statistics", "AlarmStatisticsView", "system.routes.alarmStatistics",
     "Alarm Statistics"},
    {"scripts", "scripts", "ScriptListView", "system.nav.scripts", "Scripts"},
    {"reports", "reports", "ReportsView", "system.nav.reports", "Reports"},
    {"control-logs", "control-logs", "ControlLogsView", "system.nav.controlLogs", "Operation Logs"},
    {"settings", "settings", "SettingsView", "system.settings.title", "System Settings"},
    {"users", "users", "UserListView", "system.nav.users", "User Management"},
    {"roles", "roles", "RoleListView", "system.nav.roles", "Role Management"},
    {"positions", "positions", "PositionListView", "system.nav.positions", "Position Management"},
    {"menus", "menus", "MenuManageView", "system.nav.menus", "Menu Management"},
    {"dict", "dict", "DictView", "system.nav.dict", "Data Dictionary"},
    {"notification-channels", "notification-channels", "NotificationChannelView", "system.nav.notificationChannels",
     "Notification Channels"},
    {"info", "info", "SystemInfoView", "system.nav.info", "System Info"},
    {"health", "health", "HealthView", "system.nav.health", "System Health"},
    {"database-ops", "database-ops", "DatabaseOpsView", "system.nav.databaseOps", "Database Ops"},
    {"base-services", "base-services", "BaseServicesView", "system.nav.baseServices", "Base Services"},
    {"ws-monitor", "ws-monitor", "WebSocketMonitorView", "system.nav.wsMonitor", "WebSocket Monitor"},
    {"ai-config", "system-ai-config", "AiProviderConfigView", "system.nav.aiConfig", "AI Configuration"},
    {"terminal", "terminal", "TerminalView", "system.nav.terminal", "Web Terminal"},
    {"knowledge", "knowledge", "KnowledgeView", "system.nav.knowledge", "Knowledge Base"},
    {"templates", "templates", "TemplateListView", "system.nav.deviceTemplates", "Device Templates"},
    {"page-templates", "page-templates", "", "", "", "/system/page-templates/canvas"},
    {"page-templates/canvas", "page-templates-canvas", "CanvasTemplateAdmin", "system.nav.canvasTemplates",
     "Canvas Templates"},
    {"page-templates/layout", "page-templates-layout", "LayoutTemplateAdmin", "system.nav.layoutTemplates",
     "Layout Templates"},
    {"page-templates/widget", "page-templates-widget", "WidgetTemplateAdmin", "system.nav.widgetTemplates",
     "Widget Templates"},
    {"historical-trend", "historical-trend", "HistoricalTrendView", "system.nav.historicalTrend", "Historical Trend"},
    {"real-time-trend", "real-time-trend", "RealTimeTrendView", "system.nav.realTimeTrend", "Real-time Trend"},
    {"timer-config", "system-timer-config", "TimerConfigView", "system.nav.timerConfig", "Timer Configuration"},
    {"operation-logs", "system-operation-logs", "OperationLogView", "system.nav.operationLogs", "Operation Logs"},
    {"security-audit-logs", "system-security-audit-logs", "SecurityAuditLogView", "system.nav.securityAuditLogs",
     "Security Audit"},
    {"error-logs", "system-error-logs", "ErrorLogView", "system.nav.errorLogs", "Error Logs"},
    {"permission-audit-logs", "system-permission-audit-logs", "PermissionAuditLogView",
     "system.nav.permissionAuditLogs", "Permission Audit"},
    {"event-logs", "system-event-logs", "EventLogListView", "system.nav.eventLogs", "Event Logs"},
    {"app-logs", "system-app-logs", "AppLogView", "system.nav.appLogs", "Application Logs"},
};

struct EditorRoute
{
    const char *path;
    const char *name;
};

// Segment counts keep these apart: "/editor/template/7" has one segment more than
// "/editor/:projectId". The shorter "/editor/template" does fit that pattern, with "template" as
// its projectId.
constexpr EditorRoute EDITOR_ROUTES[] = {
    {"/editor", "editor"},
    {"/editor/:projectId", "editor-project"},
    {"/editor/template/:canvasTemplateId", "editor-canvas-template"},
    {"/editor/widget-template/:widgetTemplateId", "editor-widget-template"},
    {"/editor/layout-template/:layoutTemplateId", "editor-layout-template"},
};

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// The leading "/" yields an empty first segment and a trailing one an empty last segment.
// "/system/users" gives 3 parts and "/system/users/" gives 4, which is why the second does not
// match; "/" alone gives two empty parts.
QStringList segments(const QString &path)
{
    return path.split(QLatin1Char('/'));
}

} // namespace

// Parses the query again on each call. A missing key and a key with an empty value both give an
// empty string, so callers can't tell them apart here.
QString RouteMatch::queryValue(const QString &key) const
{
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

// Full mode gets both the editor and the console routes, Scada leaves out the console, and Data
// leaves out the editor and preview. Paths of a left-out group reach the catch-all and so redirect
// to "/login".
RouteTable::RouteTable(ProductMode mode)
{
    // The returned reference points into the vector, and the next add may reallocate it. Set all
    // fields of a record before adding another one.
    const auto add = [this](QString path, QString name, QString view) -> RouteRecord & {
        RouteRecord &r = m_routes.emplace_back();
        r.path = std::move(path);
        r.name = std::move(name);
        r.view = std::move(view);
        return r;
    };

    add(QStringLiteral("/login"), QStringLiteral("login"), QStringLiteral("login")).guest = true;

    if (mode != ProductMode::Data) {
        // "/" is a bare layout whose only child redirects to the login view.
        RouteRecord &root = add(QStringLiteral("/"), {}, {});
        root.redirect = QStringLiteral("/login");
        root.requiresAuth = true;
        for (const EditorRoute &r : EDITOR_ROUTES)
            add(latin(r.path), latin(r.name), QStringLiteral("editor")).requiresAuth = true;
        add(QStringLiteral("/preview"), QStringLiteral("preview"), QStringLiteral("preview"));
    } else {
        // Without the editor, the console is the start page, so "/" leads there and not to the
        // login view.
        add(QStringLiteral("/"), {}, {}).redirect = QStringLiteral("/system");
    }

    if (mode != ProductMode::Scada) {
        for (const ConsoleChild &c : CONSOLE_CHILDREN) {
            const QString child = latin(c.path);
            // The empty child must become "/system" without a trailing slash. "/system/" would
            // carry an extra empty segment, and the plain path "/system" would no longer match it.
            RouteRecord &r = add(child.isEmpty() ? QStringLiteral("/system") : QStringLiteral("/system/") + child,
                                 latin(c.name), latin(c.view));
            r.redirect = c.redirect ? latin(c.redirect) : QString();
            r.layout = QStringLiteral("system");
            r.titleKey = latin(c.titleKey);
            r.title = latin(c.title);
            r.requiresAuth = true;
        }
    }

    // This record has to stay last, because matching stops at it and would never reach a record
    // added after it. The pattern text itself is not interpreted; the catchAll flag alone makes it
    // fit.
    RouteRecord &rest = add(QStringLiteral("/:pathMatch(.*)*"), {}, {});
    rest.redirect = QStringLiteral("/login");
    rest.catchAll = true;
}

const RouteRecord *RouteTable::findByName(const QString &name) const
{
    for (const RouteRecord &r : m_routes) {
        // Unnamed records such as "/" have an empty name, so an empty argument must not find them.
        // The first record with the name wins.
        if (!name.isEmpty() && r.name == name)
            return &r;
    }
    return nullptr;
}

// Tries the records in table order and returns the first fit. The result keeps the requested path
// and query even when the catch-all is chosen, so callers can still see what was asked for.
RouteMatch RouteTable::match(const QString &fullPath) const
{
    RouteMatch result;
    // Splits at the first "?": "/preview?a=1" gives the path "/preview" and the query "a=1". Later
    // question marks stay in the query.
    const qsizetype q = fullPath.indexOf(QLatin1Char('?'));
    result.path = q < 0 ? fullPath : fullPath.left(q);
    result.query = q < 0 ? QString() : fullPath.mid(q + 1);
    // A fragment never reaches the router.
    if (const qsizetype h = result.query.indexOf(QLatin1Char('#')); h >= 0)
        result.query.truncate(h);
    // An input that is empty or starts with "?" is treated as the root path.
    if (result.path.isEmpty())
        result.path = QStringLiteral("/");

    const QStringList wanted = segments(result.path);
    for (const RouteRecord &route : m_routes) {
        if (route.catchAll) {
            result.record = &route;
            return result;
        }
        const QStringList pattern = segments(route.path);
        // Equal sizes are also what makes indexing both lists with the same counter valid below.
        if (pattern.size() != wanted.size())
            continue;
        // Collected separately for each record, so values from a pattern that fails at a later
        // segment don't leak into the result.
        QMap<QString, QString> params;
        bool same = true;
        for (qsizetype i = 0; i < pattern.size() && same; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':'))) {
                // A parameter needs some text. "/system/devices/" has as many segments as
                // "/system/devices/:deviceId", but its last one is empty, so it falls through to
                // the catch-all.
                same = !wanted[i].isEmpty();
                // Decoding comes after the split, so an encoded slash stays inside its value:
                // "/system/plugins/a%2Fb" gives the protocol "a/b". Decoding first would create an
                // extra segment.
                params.insert(pattern[i].mid(1), QUrl::fromPercentEncoding(wanted[i].toUtf8()));
            } else {
                // Fixed segments are compared as received, without decoding and with case.
                same = pattern[i] == wanted[i];
            }
        }
        if (same) {
            result.record = &route;
            result.params = params;
            return result;
        }
    }
    // The constructor puts a catch-all in each table, so the loop returns before this point. The
    // record would be null here.
    return result;
}

} // namespace velmora
