/*
 * Declares the function that registers the page endpoints; forward declarations spare includers
 * the full types.
 */
#pragma once

namespace velmora::server {

class ApiRouter;
class ImportJobs;
class PageRepository;
struct ServerContext;

// /projects/{projectId}/pages/...
void addPageRoutes(ApiRouter &router, ServerContext &context, PageRepository &pages, ImportJobs &imports);

} // namespace velmora::server
