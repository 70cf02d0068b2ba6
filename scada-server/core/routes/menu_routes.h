#pragma once

namespace velmora::server {

class ApiRouter;
struct ServerContext;

// /system/menu: the console menu tree, its buttons, labels and the permission registry.
void addMenuRoutes(ApiRouter &router, ServerContext &context);

} // namespace velmora::server
