/*
 * Produces sample process values from a clock reading and registers the HTTP routes that serve
 * them and the database connections. The connection handlers take ids from the path, call the
 * connection service and turn its outcome into a response. They hold a pointer to that service, so
 * it must outlive the router's use of them.
 */
#include "scada-server/datasources/data_source_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/datasources/db_connection_service.h"

#include <cmath>
#include <numbers>

namespace velmora::server::datasources {

namespace {

template<typename T>
HttpResponse respondWith(const Outcome<T> &outcome)
{
    // A failure builds its own response from the error, so handlers need no error mapping of their
    // own.
    return outcome ? apiOk(outcome.value()) : outcome.error().toResponse();
}

} // namespace

// The result depends on the given time alone, so the same moment gives the same values.
QJsonObject demoValuesAt(qint64 nowMs)
{
    const double seconds = double(nowMs) / 1000.0;
    // Swings between 45 and 75 once a minute: 60 at second 0, 75 at second 15, 45 at second 45.
    const double temperature = 60 + 15 * std::sin(2 * std::numbers::pi * seconds / 60);
    // Climbs from 0 towards 1 over 120 seconds, then drops back; second 30 gives 0.25.
    const double level = std::fmod(seconds, 120) / 120;
    // Scaling before and after std::round keeps two or three decimals. The pump runs for the first
    // 10 of each 20 seconds, and the counter is the whole seconds of the clock. Pressure follows
    // temperature: 60 gives 2.6.
    return {{QStringLiteral("temperature"), std::round(temperature * 100) / 100},
            {QStringLiteral("tankLevel"), std::round(level * 1000) / 1000},
            {QStringLiteral("pumpRunning"), std::fmod(seconds, 20) < 10},
            {QStringLiteral("counter"), double(nowMs / 1000)},
            {QStringLiteral("boiler"),
             QJsonObject{{QStringLiteral("pressure"), std::round((2 + temperature / 100) * 100) / 100}}},
            {QStringLiteral("timestamp"), double(nowMs)}};
}

void registerDataSourceRoutes(ApiRouter &router, const DbConnectionService &databases, std::function<qint64()> nowMs)
{
    const RouteAccess view = RouteAccess::needs(QStringLiteral("project:view"));
    // Copying a pointer into the handlers avoids copying the service and avoids capturing the
    // reference parameter, which ends with this function.
    const DbConnectionService *db = &databases;
    // The clock function is copied into the handler and called per request, not once at
    // registration.
    router.add("GET", QStringLiteral("/projects/:projectId/demo/values"), view,
               [nowMs](ApiCall &) { return apiOk(demoValuesAt(nowMs())); });
    router.add("GET", QStringLiteral("/projects/:projectId/db-connections"), view,
               [db](ApiCall &call) { return respondWith(db->list(call.param(QStringLiteral("projectId")))); });
    router.add("GET", QStringLiteral("/projects/:projectId/db-connections/:id"), view, [db](ApiCall &call) {
        return respondWith(db->get(call.param(QStringLiteral("projectId")), call.param(QStringLiteral("id"))));
    });
    router.add("GET", QStringLiteral("/projects/:projectId/db-connections/:id/tables"), view, [db](ApiCall &call) {
        return respondWith(db->tables(call.param(QStringLiteral("projectId")), call.param(QStringLiteral("id"))));
    });
    router.add("GET", QStringLiteral("/projects/:projectId/db-connections/:id/tables/:tableName/columns"), view,
               [db](ApiCall &call) {
                   return respondWith(db->columns(call.param(QStringLiteral("projectId")),
                                                  call.param(QStringLiteral("id")),
                                                  call.param(QStringLiteral("tableName"))));
               });
    router.add("POST", QStringLiteral("/projects/:projectId/db-connections/:id/query"), view, [db](ApiCall &call) {
        // A missing "sql" becomes an empty text, which the service refuses as an empty query;
        // missing "params" become an empty array, meaning nothing to bind.
        return withJsonBody(call, [&](const QJsonObject &body) {
            return respondWith(db->query(call.param(QStringLiteral("projectId")), call.param(QStringLiteral("id")),
                                         body.value(QLatin1String("sql")).toString(),
                                         body.value(QLatin1String("params")).toArray()));
        });
    });
}

} // namespace velmora::server::datasources
