#pragma once

#include "scada-server/core/api/api_router.h"

namespace velmora::server {

class ProjectRepository;
struct DeviceStore;

// DELETE /projects/:projectId. A project that holds devices goes only with ?confirm=true; the
// refusal (409 "CONFIRMATION_REQUIRED") names the devices. The default project goes only when the
// request chooses what follows it: ?newDefaultProjectId=<another project> or ?clearDefault=true
// (409 "DEFAULT_PROJECT" otherwise). Answers {projectId, projectName, removedDevices, removedPages,
// defaultProjectId}.
HttpResponse removeProject(ApiCall &call, ProjectRepository &projects, DeviceStore &store);

} // namespace velmora::server
