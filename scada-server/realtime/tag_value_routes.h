#pragma once

namespace velmora::server {
class ApiRouter;
}

namespace velmora::server::realtime {

class RealtimeService;

// The latest simulated values over HTTP, for views that read before they subscribe:
//   POST /projects/:projectId/datatags/batch/values   datatag:view  {tagIds} -> {tagId: value item}
//   GET  /projects/:projectId/devices/:deviceId/data/latest  device:view  [value item]
// A value item is what "data:update" carries; tags of stopped devices have none.
void registerTagValueRoutes(ApiRouter &router, const RealtimeService &service);

} // namespace velmora::server::realtime
