#pragma once

namespace velmora::server {

class ApiRouter;
struct ServerContext;

// /auth/*, /users/profile, /users/change-password, /system/health.
void addAuthRoutes(ApiRouter &router, ServerContext &context);

} // namespace velmora::server
