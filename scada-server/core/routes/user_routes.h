#pragma once

namespace velmora::server {

class ApiRouter;
struct ServerContext;

// /users (administration) and /positions.
void addUserRoutes(ApiRouter &router, ServerContext &context);

} // namespace velmora::server
