/*
 * Answers questions about one project's storage: where it lies, how large it is and which parts
 * are present. All three handlers load the project first and stop with its error if that fails.
 * The diagnose and init-resources handlers then build on resources(), which derives a status for
 * each part from the project record, the database file and the device statistics. The handlers
 * only read; none of them creates or repairs anything.
 */
#include "scada-server/core/routes/project_manage_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/project_repository.h"

#include <QFileInfo>

namespace velmora::server {

namespace {
const QString DB_MODE = QStringLiteral("shared");

// Every resource a project has in this server, with its state.
QJsonObject resources(const QJsonObject &project, const QString &dataDir, DeviceStore &store)
{
    // Absence wins over content: present=false gives "missing" whatever filled says, and only a
    // present part can be "empty" or "ok".
    const auto status = [](bool present, bool filled) {
        return QJsonObject{{QStringLiteral("status"), !present ? QStringLiteral("missing")
                                                      : filled ? QStringLiteral("ok")
                                                               : QStringLiteral("empty")}};
    };
    // A failed query is not returned as an error; it shows up below as the status "missing" of
    // dbDir.
    Outcome<QJsonObject> devices = store.devices.stats(project.value(QStringLiteral("projectId")).toString());
    const bool database = QFileInfo::exists(dataDir + QStringLiteral("/velmora.db"));
    // Pages and devices are judged by their counts: pageCount 0 gives "empty" and 3 gives "ok".
    // The test of devices before value() keeps a failed Outcome from being read. The database file
    // is checked for existence only, so systemDb is never "empty".
    return {{QStringLiteral("projectinfo"), status(true, true)},
            {QStringLiteral("systemDb"), status(database, true)},
            {QStringLiteral("pagesDir"), status(true, project.value(QStringLiteral("pageCount")).toInt() > 0)},
            {QStringLiteral("dbDir"),
             status(devices.ok(), devices && devices.value().value(QStringLiteral("total")).toInt() > 0)}};
}
} // namespace

// Adds up the main file and SQLite's two side files, the write-ahead log and its shared-memory
// index. QFileInfo::size() is 0 for a file that doesn't exist, so 4096 bytes of database without
// side files give 4096.
qint64 databaseBytes(const QString &dataDir)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-wal", "-shm"})
        total += QFileInfo(dataDir + QStringLiteral("/velmora.db") + QString::fromLatin1(suffix)).size();
    return total;
}

// The handlers outlive this call, so they capture the pointers and a copy of dataDir by value;
// projects and store must live as long as the router uses them.
void addProjectManageRoutes(ApiRouter &router, const QString &dataDir, ProjectRepository &projectsRef,
                            DeviceStore &storeRef)
{
    ProjectRepository *projects = &projectsRef;
    DeviceStore *store = &storeRef;
    const RouteAccess view = RouteAccess::needs(QStringLiteral("project:view"));

    router.add("GET", QStringLiteral("/projects/:projectId/manage-info"), view, [projects, dataDir](ApiCall &call) {
        Outcome<QJsonObject> project = projects->get(call.param(QStringLiteral("projectId")));
        if (!project)
            return project.error().toResponse();
        QJsonObject info = project.value();
        const QString database = dataDir + QStringLiteral("/velmora.db");
        info.insert(QStringLiteral("tenantId"), QStringLiteral("default"));
        info.insert(QStringLiteral("dbMode"), DB_MODE);
        info.insert(QStringLiteral("projectPath"), dataDir);
        info.insert(QStringLiteral("databasePath"), database);
        info.insert(QStringLiteral("rtdbPath"), QString()); // live values are held in memory
        // This is the size of the whole database file set, which all projects share, not the part
        // that belongs to this project.
        info.insert(QStringLiteral("dbSize"), databaseBytes(dataDir));
        info.insert(QStringLiteral("rtdbSize"), 0);
        return apiOk(info);
    });
    router.add("POST", QStringLiteral("/projects/:projectId/diagnose"), view, [projects, store, dataDir](ApiCall &call) {
        Outcome<QJsonObject> project = projects->get(call.param(QStringLiteral("projectId")));
        if (!project)
            return project.error().toResponse();
        const QJsonObject found = resources(project.value(), dataDir, *store);
        QJsonArray issues;
        bool missing = false;
        // QJsonObject iterates in key order, so the issues come out as dbDir before systemDb. An
        // "empty" part is no issue: a new project without pages or devices can still be healthy.
        for (auto it = found.begin(); it != found.end(); ++it) {
            const QString status = it.value().toObject().value(QStringLiteral("status")).toString();
            if (status == QLatin1String("missing")) {
                missing = true;
                issues.append(QStringLiteral("%1 is missing").arg(it.key()));
            }
        }
        // A record without "enabled" counts as disabled, since toBool() falls back to false.
        if (!project.value().value(QStringLiteral("enabled")).toBool())
            issues.append(QStringLiteral("The project is disabled: its devices collect no data"));
        // A missing part outweighs everything else. A disabled project with all parts present has
        // one issue and is "degraded"; if its database file is missing too, it is "unhealthy".
        const QString health = missing ? QStringLiteral("unhealthy")
                               : issues.isEmpty() ? QStringLiteral("healthy")
                                                  : QStringLiteral("degraded");
        return apiOk(QJsonObject{{QStringLiteral("health"), health},
                                 {QStringLiteral("dbMode"), DB_MODE},
                                 {QStringLiteral("resources"), found},
                                 {QStringLiteral("issues"), issues}});
    });
    // Every resource lives in the shared database, created with the project: nothing is ever missing.
    router.add("POST", QStringLiteral("/projects/:projectId/init-resources"),
               RouteAccess::needs(QStringLiteral("project:edit")), [projects, store, dataDir](ApiCall &call) {
                   Outcome<QJsonObject> project = projects->get(call.param(QStringLiteral("projectId")));
                   if (!project)
                       return project.error().toResponse();
                   // Reports every resource key as skipped, sorted by name, and creates nothing.
                   return apiOk(QJsonObject{
                       {QStringLiteral("initialized"), QJsonArray()},
                       {QStringLiteral("skipped"),
                        QJsonArray::fromStringList(resources(project.value(), dataDir, *store).keys())},
                       {QStringLiteral("warnings"), QJsonArray()}});
               });
}

} // namespace velmora::server
