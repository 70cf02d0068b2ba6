#pragma once

namespace velmora::server {

class ApiRouter;
class ImportJobs;
class PageRepository;
class ProjectRepository;
struct DeviceStore;
struct ServerContext;

// /projects: list, CRUD, default project, overview, cover image, export and import.
void addProjectRoutes(ApiRouter &router, ServerContext &context, ProjectRepository &projects, PageRepository &pages,
                      ImportJobs &imports, DeviceStore &store);

} // namespace velmora::server
