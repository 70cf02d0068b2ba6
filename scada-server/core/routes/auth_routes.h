#pragma once

namespace velmora::server {

class ApiRouter;
class UserRepository;
struct ServerContext;

// /auth/*, /users/profile, /users/change-password, /system/health.
void addAuthRoutes(ApiRouter &router, ServerContext &context, UserRepository &accounts);

} // namespace velmora::server
