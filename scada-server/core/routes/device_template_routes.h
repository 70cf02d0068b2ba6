#pragma once

namespace velmora::server {

class ApiRouter;
struct DeviceStore;

// Device templates, under /templates (server-wide):
//   GET    /                      template:view    paged (page, pageSize, keyword, status, deviceType)
//   GET    /index                 template:view    {industries: [{name, categories: [{name, templates}]}]}
//   GET    /:templateId           template:view
//   GET    /:templateId/devices   template:view    the devices made from it
//   POST   /                      template:create
//   PATCH  /:templateId           template:edit    a change of tags makes a new version
//   DELETE /:templateId           template:delete  devices keep their tags
//   PATCH  /:templateId/publish|deprecate  template:edit
//   POST   /:templateId/clone     template:create
//   POST   /:templateId/apply     device:edit      {projectId, deviceIds}
//   POST   /:templateId/sync      device:edit      {projectId?}: every device made from it, to the latest version
void addDeviceTemplateRoutes(ApiRouter &router, DeviceStore &store);

} // namespace velmora::server
