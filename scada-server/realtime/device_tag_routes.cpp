/*
 * Registers two GET routes, one that filters and pages a project's devices and one that returns a
 * single device in full. Both share one access rule and read from the simulator on each call. The
 * handlers capture the simulator by reference, so it must outlive the router.
 */
#include "scada-server/realtime/device_tag_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/realtime/tag_simulator.h"

namespace velmora::server::realtime {

void registerDeviceTagRoutes(ApiRouter &router, const TagSimulator &simulator)
{
    const RouteAccess view = RouteAccess::needs(QStringLiteral("device:view"));
    router.add("GET", QStringLiteral("/projects/:projectId/devices"), view, [&simulator](ApiCall &call) {
        const QString search = call.query(QStringLiteral("search")).trimmed();
        const QString status = call.query(QStringLiteral("status")).trimmed();
        QJsonArray matching;
        for (const SimDevice &device : simulator.devices(call.param(QStringLiteral("projectId")))) {
            // An empty search lets every device through; otherwise a hit in code or name is
            // enough, ignoring case. The status filter after it is an exact, case-sensitive match.
            if (!search.isEmpty() && !device.code.contains(search, Qt::CaseInsensitive)
                && !device.name.contains(search, Qt::CaseInsensitive))
                continue;
            if (!status.isEmpty() && device.status != status)
                continue;
            matching.append(device.toJSON(false));
        }
        Pagination page = pageRequest(call);
        page.total = matching.size();
        QJsonArray items;
        // Page 3 with 20 per page starts at index 40, so 45 matches give items 40 to 44; page 4
        // starts at 60 and gives an empty list.
        for (qsizetype i = qsizetype(page.page - 1) * page.pageSize;
             i < matching.size() && items.size() < page.pageSize; ++i)
            items.append(matching.at(i));
        return apiPaged(items, page);
    });
    router.add("GET", QStringLiteral("/projects/:projectId/devices/:deviceId"), view, [&simulator](ApiCall &call) {
        const SimDevice *device = simulator.device(call.param(QStringLiteral("projectId")),
                                                   call.param(QStringLiteral("deviceId")));
        if (!device)
            return ApiError::notFound(QStringLiteral("Device not found with id: ")
                                      + call.param(QStringLiteral("deviceId")))
                .toResponse();
        return apiOk(device->toJSON(true));
    });
}

} // namespace velmora::server::realtime
