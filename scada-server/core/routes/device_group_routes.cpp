/*
 * Binds the HTTP calls for a project's device groups to the group store. Each handler takes its
 * ids from the path, calls one store operation and lets respond() turn the outcome into a
 * response. Listing and creating first look the project up, while calls on a single group hand
 * both ids to the store. Only a deletion announces a change to the store's events.
 */
#include "scada-server/core/routes/device_group_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/project_repository.h"

namespace velmora::server {

void addDeviceGroupRoutes(ApiRouter &router, ProjectRepository &projectsRef, DeviceStore &storeRef)
{
    // The handlers capture by value, and capturing a reference that way would copy the object
    // behind it. Pointers avoid the copy, but both objects must outlive the router.
    ProjectRepository *projects = &projectsRef;
    DeviceStore *store = &storeRef;
    const QString base = QStringLiteral("/projects/:projectId/devices/groups");
    const RouteAccess view = RouteAccess::needs(QStringLiteral("device_group:view"));
    const auto project = [](const ApiCall &call) { return call.param(QStringLiteral("projectId")); };
    const auto group = [](const ApiCall &call) { return call.param(QStringLiteral("groupId")); };
    // Lists of an unknown project are 404, not empty.
    const auto withProject = [projects, project](ApiCall &call, const std::function<HttpResponse()> &work) {
        // Only the existence of the project matters here; its record is not used. On failure the
        // work is not run and the lookup's own error is returned.
        Outcome<QJsonObject> found = projects->get(project(call));
        return found ? work() : found.error().toResponse();
    };

    router.add("GET", base, view, [=](ApiCall &call) {
        // Capturing by reference is fine for the inner lambda, because withProject runs it before
        // returning.
        return withProject(call, [&] { return respond(store->groups.list(project(call))); });
    });
    router.add("GET", base + QStringLiteral("/tree"), view, [=](ApiCall &call) {
        return withProject(call, [&] { return respond(store->groups.tree(project(call))); });
    });
    router.add("GET", base + QStringLiteral("/:groupId"), view,
               [=](ApiCall &call) { return respond(store->groups.get(project(call), group(call))); });
    router.add("GET", base + QStringLiteral("/:groupId/path"), view,
               [=](ApiCall &call) { return respond(store->groups.path(project(call), group(call))); });
    router.add("POST", base, RouteAccess::needs(QStringLiteral("device_group:create")), [=](ApiCall &call) {
        return withProject(call, [&] {
            return withJsonBody(call, [&](const QJsonObject &body) {
                return respond(store->groups.create(project(call), body));
            });
        });
    });
    router.add("PATCH", base + QStringLiteral("/:groupId"), RouteAccess::needs(QStringLiteral("device_group:edit")),
               [=](ApiCall &call) {
                   return withJsonBody(call, [&](const QJsonObject &body) {
                       return respond(store->groups.update(project(call), group(call), body));
                   });
               });
    router.add("DELETE", base + QStringLiteral("/:groupId"), RouteAccess::needs(QStringLiteral("device_group:delete")),
               [=](ApiCall &call) {
                   // Only the exact text "true" confirms. A missing parameter, "1" or "TRUE" is
                   // passed on as false.
                   Outcome<QJsonObject> removed = store->groups.remove(
                       project(call), group(call), call.query(QStringLiteral("confirm")) == QLatin1String("true"));
                   // Deleting a group can take devices with it, so listeners are told, but only
                   // once the removal has succeeded.
                   if (removed)
                       store->events.changed();
                   return respond(removed);
               });
}

} // namespace velmora::server
