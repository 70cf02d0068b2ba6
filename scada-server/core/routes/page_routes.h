#pragma once

namespace velmora::server {

class ApiRouter;
class PageRepository;
struct ServerContext;

// /projects/{projectId}/pages/...
void addPageRoutes(ApiRouter &router, ServerContext &context, PageRepository &pages);

} // namespace velmora::server
