/*
 * Serves the HTTP calls on device templates. Registration binds each route to a method of one
 * shared handler object, which takes the id, query or JSON body from the call, passes it to the
 * store and turns the outcome into a response. Plain reads and edits go to store.templates; apply
 * and sync, which work on devices, go to store.templateService and announce success through
 * store.events. The handlers keep no state between calls beyond their reference to the store.
 */
#include "scada-server/core/routes/device_template_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_records.h"
#include "scada-server/core/devices/device_store.h"

namespace velmora::server {

namespace {
struct TemplateHandlers
{
    DeviceStore &store;

    static QString id(const ApiCall &call) { return call.param(QStringLiteral("templateId")); }

    // One page request both selects the rows and shapes the paged reply, so the two cannot
    // disagree. The text filters are trimmed first: " pump " is passed on as "pump".
    HttpResponse list(ApiCall &call)
    {
        const Pagination page = pageRequest(call);
        return respondPaged(store.templates.list({page.page, page.pageSize,
                                                  call.query(QStringLiteral("keyword")).trimmed(),
                                                  call.query(QStringLiteral("status")).trimmed(),
                                                  call.query(QStringLiteral("deviceType")).trimmed()}),
                            page);
    }
    HttpResponse index(ApiCall &) { return respond(store.templates.index()); }
    HttpResponse get(ApiCall &call) { return respond(store.templates.get(id(call))); }
    HttpResponse devices(ApiCall &call)
    {
        // Looks the template up first, so that an unknown id gets the lookup's error instead of a
        // device list.
        if (Outcome<QJsonObject> found = store.templates.get(id(call)); !found)
            return found.error().toResponse();
        return respond(store.templates.devices(id(call)));
    }
    HttpResponse create(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) { return respond(store.templates.create(body)); });
    }
    HttpResponse update(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) { return respond(store.templates.update(id(call), body)); });
    }
    HttpResponse remove(ApiCall &call)
    {
        const Outcome<void> removed = store.templates.remove(id(call));
        return removed ? apiOk() : removed.error().toResponse();
    }
    HttpResponse publish(ApiCall &call) { return respond(store.templates.setStatus(id(call), QStringLiteral("published"))); }
    HttpResponse deprecate(ApiCall &call)
    {
        return respond(store.templates.setStatus(id(call), QStringLiteral("deprecated")));
    }
    HttpResponse clone(ApiCall &call) { return respond(store.templates.clone(id(call))); }

    // Applies one template to several devices within one transaction and stops at the first
    // failure. With deviceIds [a, b, c] and b refused, a's result is already in `applied`, b's
    // error goes to `failed`, c is not tried, and the client gets b's error without a device list.
    // A missing or non-array deviceIds skips the loop and answers with an empty list.
    HttpResponse apply(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString projectId = body.value(QStringLiteral("projectId")).toString();
            QJsonArray applied;
            // Starts as a success holding an empty object, so it is an error only if the loop
            // stored one. The Status gets just the message; this keeps the whole ApiError and with
            // it the right response.
            Outcome<QJsonObject> failed = QJsonObject();
            const Status status = store.db.transaction([&]() -> Status {
                for (const QJsonValue &deviceId : body.value(QStringLiteral("deviceIds")).toArray()) {
                    Outcome<QJsonObject> one = store.templateService.apply(projectId, recordId(deviceId), id(call));
                    if (!one) {
                        failed = one;
                        return Status::failure(one.error().message);
                    }
                    applied.append(one.value());
                }
                return Status();
            });
            // Must be tested before `status`, which has failed too in this case and would turn the
            // device's error into a storage error.
            if (!failed)
                return failed.error().toResponse();
            if (!status)
                return ApiError::storage(status.error()).toResponse();
            // Reached only once the transaction has succeeded, so a failed apply announces
            // nothing.
            store.events.changed();
            return apiOk(QJsonObject{{QStringLiteral("devices"), applied}});
        });
    }

    // An absent projectId is passed on as an empty string. Only a successful sync is announced; an
    // error goes straight into the reply.
    HttpResponse sync(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<QJsonObject> synced = store.templateService.sync(id(call), body.value(QStringLiteral("projectId")).toString());
            if (synced)
                store.events.changed();
            return respond(synced);
        });
    }
};
} // namespace

void addDeviceTemplateRoutes(ApiRouter &router, DeviceStore &store)
{
    // The handler object holds a reference, not a copy, so the store must live as long as the
    // routes can be called.
    auto h = std::make_shared<TemplateHandlers>(TemplateHandlers{store});
    const auto needs = [](const char *code) { return RouteAccess::needs(QString::fromLatin1(code)); };
    const QString one = QStringLiteral("/templates/:templateId");
    router.add("GET", QStringLiteral("/templates"), needs("template:view"), bindHandler(h, &TemplateHandlers::list));
    // This path also fits the pattern /templates/:templateId with "index" as the id; it is added
    // ahead of that route.
    router.add("GET", QStringLiteral("/templates/index"), needs("template:view"), bindHandler(h, &TemplateHandlers::index));
    router.add("POST", QStringLiteral("/templates"), needs("template:create"), bindHandler(h, &TemplateHandlers::create));
    router.add("GET", one, needs("template:view"), bindHandler(h, &TemplateHandlers::get));
    router.add("GET", one + QStringLiteral("/devices"), needs("template:view"), bindHandler(h, &TemplateHandlers::devices));
    router.add("PATCH", one, needs("template:edit"), bindHandler(h, &TemplateHandlers::update));
    router.add("DELETE", one, needs("template:delete"), bindHandler(h, &TemplateHandlers::remove));
    router.add("PATCH", one + QStringLiteral("/publish"), needs("template:edit"), bindHandler(h, &TemplateHandlers::publish));
    router.add("PATCH", one + QStringLiteral("/deprecate"), needs("template:edit"),
               bindHandler(h, &TemplateHandlers::deprecate));
    router.add("POST", one + QStringLiteral("/clone"), needs("template:create"), bindHandler(h, &TemplateHandlers::clone));
    router.add("POST", one + QStringLiteral("/apply"), needs("device:edit"), bindHandler(h, &TemplateHandlers::apply));
    router.add("POST", one + QStringLiteral("/sync"), needs("device:edit"), bindHandler(h, &TemplateHandlers::sync));
}

} // namespace velmora::server
