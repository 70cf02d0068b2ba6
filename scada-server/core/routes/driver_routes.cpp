/*
 * Lets clients list the acquisition drivers, read one driver's description or connection schema,
 * and check connection settings against it. The routes are lambdas over one DriverRegistry
 * instance; those with a protocol in the path first go through a shared check that answers 404 for
 * an unknown one. Nothing is stored here.
 */
#include "scada-server/core/routes/driver_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/driver_registry.h"

namespace velmora::server {

namespace {
// The driver of the path, or 404.
std::optional<HttpResponse> unknown(const ApiCall &call)
{
    // An empty optional means the driver exists and the caller goes on; a value is the finished
    // 404 to return.
    if (DriverRegistry::instance().has(call.param(QStringLiteral("protocol"))))
        return std::nullopt;
    return ApiError::notFound(QStringLiteral("Driver %1").arg(call.param(QStringLiteral("protocol")))).toResponse();
}
} // namespace

void addDriverRoutes(ApiRouter &router)
{
    const RouteAccess view = RouteAccess::needs(QStringLiteral("plugin:view"));
    // The lambdas run after this function has returned, so they must capture the registry itself
    // and not a local copy of it.
    const DriverRegistry &drivers = DriverRegistry::instance();
    router.add("GET", QStringLiteral("/plugins"), view, [&drivers](ApiCall &) {
        QJsonArray list;
        for (const QString &protocol : drivers.protocols())
            list.append(drivers.plugin(protocol));
        return apiOk(list);
    });
    router.add("GET", QStringLiteral("/plugins/:protocol"), view, [&drivers](ApiCall &call) {
        if (auto refusal = unknown(call))
            return *refusal;
        return apiOk(drivers.plugin(call.param(QStringLiteral("protocol"))));
    });
    router.add("GET", QStringLiteral("/plugins/:protocol/schema"), view, [&drivers](ApiCall &call) {
        if (auto refusal = unknown(call))
            return *refusal;
        return apiOk(drivers.schema(call.param(QStringLiteral("protocol"))));
    });
    router.add("POST", QStringLiteral("/plugins/:protocol/validate"), view, [&drivers](ApiCall &call) {
        if (auto refusal = unknown(call))
            return *refusal;
        return withJsonBody(call, [&](const QJsonObject &body) {
            // Both {"connection": {"host": "x"}} and {"host": "x"} end up validating {"host":
            // "x"}. A `connection` that is not an object leaves the whole body as the settings.
            const QJsonObject connection = body.value(QStringLiteral("connection")).isObject()
                                               ? body.value(QStringLiteral("connection")).toObject()
                                               : body;
            const QJsonArray errors = drivers.validate(call.param(QStringLiteral("protocol")), connection);
            // Settings with errors still get a successful reply; the client has to read `valid`.
            return apiOk(QJsonObject{{QStringLiteral("valid"), errors.isEmpty()}, {QStringLiteral("errors"), errors}});
        });
    });
}

} // namespace velmora::server
