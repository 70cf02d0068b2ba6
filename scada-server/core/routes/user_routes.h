/*
 * Registers the user and position endpoints on an ApiRouter; forward declarations are enough
 * because the parameters are all references.
 */
#pragma once

namespace velmora::server {

class ApiRouter;
class PositionRepository;
class UserRepository;
struct ServerContext;

// /users (administration).
void addUserRoutes(ApiRouter &router, ServerContext &context, UserRepository &accounts);
// /positions.
void addPositionRoutes(ApiRouter &router, PositionRepository &positions);

} // namespace velmora::server
