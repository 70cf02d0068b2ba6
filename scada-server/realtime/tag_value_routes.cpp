/*
 * Registers two read-only HTTP routes that answer with the newest simulated values: one takes tag
 * ids from a POST body, the other a device from the path. Both fetch samples through the
 * simulator's latest() and turn them into reply items with RealtimeService::toItem. The handlers
 * hold the service by reference and run long after registration returns, so it must outlive the
 * router's use of them.
 */
#include "scada-server/realtime/tag_value_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/realtime/realtime_service.h"

namespace velmora::server::realtime {

void registerTagValueRoutes(ApiRouter &router, const RealtimeService &service)
{
    router.add("POST", QStringLiteral("/projects/:projectId/datatags/batch/values"),
               RouteAccess::needs(QStringLiteral("datatag:view")), [&service](ApiCall &call) {
                   return withJsonBody(call, [&](const QJsonObject &body) {
                       const QJsonArray ids = body.value(QStringLiteral("tagIds")).toArray();
                       // The limit applies to the raw array, so duplicates and non-string entries
                       // count too. A missing or non-array tagIds reads as an empty array and
                       // yields an empty object, not an error.
                       if (ids.size() > RealtimeService::MAX_TAGS_PER_REQUEST)
                           return ApiError::validation(QStringLiteral("Too many tag ids in one request"),
                                                       QStringLiteral("tagIds"))
                               .toResponse();
                       QStringList tagIds;
                       for (const QJsonValue &id : ids)
                           tagIds.append(id.toString());
                       QJsonObject values;
                       for (const SimSample &sample : service.simulator().latest(tagIds)) {
                           // The ids come from the caller and latest() takes no project, so this
                           // test keeps other projects' values out of the reply. Such ids are
                           // dropped silently.
                           if (sample.projectId == call.param(QStringLiteral("projectId")))
                               values.insert(sample.tagId, RealtimeService::toItem(sample));
                       }
                       return apiOk(values);
                   });
               });
    router.add("GET", QStringLiteral("/projects/:projectId/devices/:deviceId/data/latest"),
               RouteAccess::needs(QStringLiteral("device:view")), [&service](ApiCall &call) {
                   QJsonArray items;
                   const SimDevice *device = service.simulator().device(call.param(QStringLiteral("projectId")),
                                                                        call.param(QStringLiteral("deviceId")));
                   // An unknown device gives the same successful empty list as a device without
                   // values.
                   if (device) {
                       QStringList tagIds;
                       for (const SimTag &tag : device->tags)
                           tagIds.append(tag.id);
                       for (const SimSample &sample : service.simulator().latest(tagIds))
                           items.append(RealtimeService::toItem(sample));
                   }
                   return apiOk(items);
               });
}

} // namespace velmora::server::realtime
