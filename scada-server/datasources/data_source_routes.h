#pragma once

#include <functional>

#include <QJsonObject>

namespace velmora::server {
class ApiRouter;
}

namespace velmora::server::datasources {

class DbConnectionService;

// What the client's data sources read from the stand-in:
//   GET  /projects/:projectId/demo/values                 live-looking JSON values ("api"/"polling" sources)
//   GET  /projects/:projectId/db-connections[/:id]         the project's database connections
//   GET  /projects/:projectId/db-connections/:id/tables[/:tableName/columns]
//   POST /projects/:projectId/db-connections/:id/query     {sql, params}: read-only, parameterised, row-capped
// `nowMs` is the wall clock in milliseconds; the demo values follow it.
void registerDataSourceRoutes(ApiRouter &router, const DbConnectionService &databases, std::function<qint64()> nowMs);

// The demo values at a moment: a sine temperature, a ramp, a square wave and a counter.
QJsonObject demoValuesAt(qint64 nowMs);

} // namespace velmora::server::datasources
