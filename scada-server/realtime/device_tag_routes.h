#pragma once

namespace velmora::server {
class ApiRouter;
}

namespace velmora::server::realtime {

class RealtimeService;
class TagSimulator;

// The device and tag reads the client's variable selector uses:
//   GET /projects/:projectId/devices            paged {id, deviceCode, deviceName, status}
//   GET /projects/:projectId/devices/:deviceId  the device with its tags
void registerDeviceTagRoutes(ApiRouter &router, const TagSimulator &simulator);

// What the caller's own live clients hold:
//   GET /realtime/subscriptions  {clients, tags, devices}
void registerSubscriptionRoute(ApiRouter &router, const RealtimeService &service);

} // namespace velmora::server::realtime
