#pragma once

namespace velmora::server {

class ApiRouter;
class ProjectRepository;
struct DeviceStore;

// The devices of a project and their tags, under /projects/:projectId/devices:
//   GET    /                     device:view   paged devices (page, pageSize, search, status, groupId, sortBy, sortOrder)
//   GET    /stats                device:view   {total, online, offline, ..., totalTags}
//   GET    /:deviceId            device:view   the device with its `tags`
//   POST   /                     device:create the device (with `templateId`: the template's tags too)
//   PATCH  /:deviceId            device:edit   the device ({enabled} enables or disables it)
//   DELETE /:deviceId            device:delete
//   POST   /:deviceId/move       device:edit   {targetGroupId} (null: the top level)
//   POST   /:deviceId/templates/:templateId/apply|sync   device:edit
//   GET    /:deviceId/tags       device:view   POST datatag:create, PATCH/DELETE /:deviceId/tags/:tagId datatag:edit/delete
void addDeviceRoutes(ApiRouter &router, ProjectRepository &projects, DeviceStore &store);

} // namespace velmora::server
