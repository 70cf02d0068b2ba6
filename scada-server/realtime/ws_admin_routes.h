#pragma once

namespace velmora::server {
class ApiRouter;
}

namespace velmora::server::realtime {

class RealtimeService;

// The live channel as the console's connection monitor sees it (permission "system:settings"):
//   GET /ws/admin/overview     {connections, tagSubscriptions, deviceSubscriptions}
//   GET /ws/admin/connections  {connections: [{socketId, userId, username, projectId, tagCount, deviceCount}]}
void registerWsAdminRoutes(ApiRouter &router, const RealtimeService &service);

} // namespace velmora::server::realtime
