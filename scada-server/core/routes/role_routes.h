#pragma once

namespace velmora::server {

class ApiRouter;
struct ServerContext;

// /roles, their project and device grants, and the permission audit log.
void addRoleRoutes(ApiRouter &router, ServerContext &context);

} // namespace velmora::server
