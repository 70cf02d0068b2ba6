#pragma once

#include <QString>

namespace velmora::server {

class ApiRouter;
class ProjectRepository;
struct DeviceStore;

// Bytes of the server's database file with its journal.
qint64 databaseBytes(const QString &dataDir);

// One project's storage as the console's manage view shows it (all projects share the
// server's one database: `dbMode` "shared"):
//   GET  /projects/:projectId/manage-info     project:view  the project with tenantId, dbMode, paths, sizes, times
//   POST /projects/:projectId/diagnose        project:view  {health, dbMode, resources: {key: {status}}, issues}
//   POST /projects/:projectId/init-resources  project:edit  {initialized, skipped, warnings}
void addProjectManageRoutes(ApiRouter &router, const QString &dataDir, ProjectRepository &projects,
                            DeviceStore &store);

} // namespace velmora::server
