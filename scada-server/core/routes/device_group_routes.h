#pragma once

namespace velmora::server {

class ApiRouter;
class ProjectRepository;
struct DeviceStore;

// The device groups of a project, under /projects/:projectId/devices/groups:
//   GET    /                 device_group:view    flat list
//   GET    /tree             device_group:view    nested, each with `children`
//   GET    /:groupId         device_group:view
//   GET    /:groupId/path    device_group:view    from the top group down
//   POST   /                 device_group:create  {name, description?, parentId?}
//   PATCH  /:groupId         device_group:edit    members given; a move under its own subtree is refused
//   DELETE /:groupId         device_group:delete  ?confirm=true when devices go with it
void addDeviceGroupRoutes(ApiRouter &router, ProjectRepository &projects, DeviceStore &store);

} // namespace velmora::server
