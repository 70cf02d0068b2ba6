#pragma once

namespace velmora::server {

class ApiRouter;
class RoleRepository;
struct ServerContext;

// /roles, their project and device grants, and the permission audit log.
void addRoleRoutes(ApiRouter &router, ServerContext &context, RoleRepository &roles);

} // namespace velmora::server
