#pragma once

namespace velmora::server {
class ApiRouter;
}

namespace velmora::server::realtime {

class TagSimulator;

// The device and tag reads the client's variable selector uses:
//   GET /projects/:projectId/devices            paged {id, deviceCode, deviceName, status}
//   GET /projects/:projectId/devices/:deviceId  the device with its tags
void registerDeviceTagRoutes(ApiRouter &router, const TagSimulator &simulator);

} // namespace velmora::server::realtime
