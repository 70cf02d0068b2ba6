/*
 * Registers two read-only GET routes that report the connected live clients, one as totals and one
 * as a list. Both ask the realtime service for client summaries on each request and need the same
 * permission. The handlers hold the service by reference, so it must outlive the router's use of
 * them.
 */
#include "scada-server/realtime/ws_admin_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/realtime/realtime_service.h"

namespace velmora::server::realtime {

void registerWsAdminRoutes(ApiRouter &router, const RealtimeService &service)
{
    const RouteAccess monitor = RouteAccess::needs(QStringLiteral("system:settings"));
    router.add("GET", QStringLiteral("/ws/admin/overview"), monitor, [&service](ApiCall &) {
        int tags = 0;
        int devices = 0;
        const QList<RealtimeService::ClientSummary> clients = service.clients();
        for (const RealtimeService::ClientSummary &c : clients) {
            // Counts are added per client without merging: clients with 5 and 3 tags give 8, even
            // if some tags are the same.
            tags += c.tags;
            devices += c.devices;
        }
        return apiOk(QJsonObject{{QStringLiteral("connections"), int(clients.size())},
                                 {QStringLiteral("tagSubscriptions"), tags},
                                 {QStringLiteral("deviceSubscriptions"), devices}});
    });
    router.add("GET", QStringLiteral("/ws/admin/connections"), monitor, [&service](ApiCall &) {
        QJsonArray list;
        for (const RealtimeService::ClientSummary &c : service.clients())
            list.append(QJsonObject{{QStringLiteral("socketId"), c.socketId},
                                    {QStringLiteral("userId"), c.userId},
                                    {QStringLiteral("username"), c.username},
                                    {QStringLiteral("projectId"), c.projectId},
                                    {QStringLiteral("tagCount"), c.tags},
                                    {QStringLiteral("deviceCount"), c.devices}});
        // Without clients the key is still present and holds an empty array.
        return apiOk(QJsonObject{{QStringLiteral("connections"), list}});
    });
}

} // namespace velmora::server::realtime
