/*
 * Binds the HTTP calls for a project's devices and their tags to the device store. A handler
 * checks what the path names where the store call would not do so itself, reads the JSON body if
 * there is one, and runs the store operation. Changes pass through changed(), which raises the
 * change event on success before the response is built, while plain reads go straight to
 * respond(). Creating a device from a template is the one case that combines several store
 * operations in a transaction.
 */
#include "scada-server/core/routes/device_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_records.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/project_repository.h"

namespace velmora::server {

namespace {
const QString BASE = QStringLiteral("/projects/:projectId/devices");

// Name recorded as the author of a change; empty when the call has no identity.
QString by(const ApiCall &call)
{
    return call.identity ? call.identity->username : QString();
}

// Answers the outcome; a success tells the simulation that devices changed.
template<typename T>
HttpResponse changed(const Outcome<T> &outcome, const DeviceEvents &events)
{
    if (outcome)
        events.changed();
    return respond(outcome);
}

// Outcome<void> has no value to put in the answer, so success is a plain apiOk(). Overload
// resolution prefers this function to the template for that type.
HttpResponse changed(const Outcome<void> &outcome, const DeviceEvents &events)
{
    if (!outcome)
        return outcome.error().toResponse();
    events.changed();
    return apiOk();
}

// Holds references, so the project repository and the store must outlive the routes. It is
// initialised by position, so the order of the two fields matters.
struct DeviceHandlers
{
    ProjectRepository &projects;
    DeviceStore &store;

    // The project and device of the path, or why not.
    std::optional<HttpResponse> missing(const ApiCall &call, bool withDevice = true)
    {
        // The project is looked up before the device, so an unknown project is reported as such
        // whatever the device id. An empty result means that the handler may go on.
        Outcome<QJsonObject> project = projects.get(call.param(QStringLiteral("projectId")));
        if (!project)
            return project.error().toResponse();
        // Handlers whose path names no device pass false.
        if (withDevice) {
            Outcome<QJsonObject> device = store.devices.get(call.param(QStringLiteral("projectId")), deviceId(call));
            if (!device)
                return device.error().toResponse();
        }
        return std::nullopt;
    }
    static QString projectId(const ApiCall &call) { return call.param(QStringLiteral("projectId")); }
    static QString deviceId(const ApiCall &call) { return call.param(QStringLiteral("deviceId")); }

    HttpResponse list(ApiCall &call)
    {
        if (auto refusal = missing(call, false))
            return *refusal;
        const Pagination page = pageRequest(call);
        // Filled by position, so the order must follow the fields of DeviceQuery. The last value
        // means descending: "desc" in any letter case turns it on, and anything else, including a
        // missing parameter, leaves it off.
        DeviceQuery query{page.page,
                          page.pageSize,
                          call.query(QStringLiteral("search")).trimmed(),
                          call.query(QStringLiteral("status")).trimmed(),
                          call.query(QStringLiteral("groupId")).trimmed(),
                          call.query(QStringLiteral("sortBy")),
                          call.query(QStringLiteral("sortOrder")).toLower() == QLatin1String("desc")};
        return respondPaged(store.devices.list(projectId(call), query), page);
    }

    HttpResponse stats(ApiCall &call)
    {
        if (auto refusal = missing(call, false))
            return *refusal;
        return respond(store.devices.stats(projectId(call)));
    }

    HttpResponse get(ApiCall &call)
    {
        // The device is looked up under the project first, because the tag list below takes only a
        // device id and could not tell that the device belongs elsewhere.
        Outcome<QJsonObject> device = store.devices.get(projectId(call), deviceId(call));
        if (!device)
            return device.error().toResponse();
        Outcome<QJsonArray> tags = store.tags.list(deviceId(call));
        if (!tags)
            return tags.error().toResponse();
        QJsonObject out = device.value();
        out.insert(QStringLiteral("tags"), tags.value());
        return apiOk(out);
    }

    HttpResponse create(ApiCall &call)
    {
        if (auto refusal = missing(call, false))
            return *refusal;
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString templateId = recordId(body.value(QStringLiteral("templateId")));
            // An unknown template is refused here, before a transaction is opened and a device is
            // written.
            if (!templateId.isEmpty()) {
                if (Outcome<QJsonObject> tmpl = store.templates.get(templateId); !tmpl)
                    return tmpl.error().toResponse();
            }
            // The value stands only if the transaction ends without running the lambda; the caller
            // then gets a storage error instead of an unset result.
            Outcome<QJsonObject> created = Outcome<QJsonObject>::failure(ApiError::storage(QStringLiteral("not run")));
            // Creating the device and applying the template share one transaction. The lambda
            // reports a failure of either step through its Status.
            const Status status = store.db.transaction([&]() -> Status {
                created = store.devices.create(projectId(call), body, by(call));
                if (created && !templateId.isEmpty()) {
                    // JSON numbers are doubles. Going through qint64 yields plain digits, whereas
                    // QString::number() on the double 1234567 would give "1.23457e+06", which is
                    // not a usable id.
                    const QString id = QString::number(qint64(created.value().value(QStringLiteral("id")).toDouble()));
                    // A failed template replaces the created device as the outcome, so the client
                    // gets the template's error. On success the device is read again, as the
                    // record returned by create() dates from before the template was applied.
                    if (Outcome<QJsonObject> applied = store.templateService.apply(projectId(call), id, templateId); !applied)
                        created = applied;
                    else
                        created = store.devices.get(projectId(call), id);
                }
                // Status carries only the message; created keeps the complete ApiError for the
                // answer.
                return created ? Status() : Status::failure(created.error().message);
            });
            // Reached when both steps succeeded but the transaction itself did not, for example on
            // commit. Without this test the client would be told of a device that was not stored.
            if (created && !status)
                return ApiError::storage(status.error()).toResponse();
            return changed(created, store.events);
        });
    }

    HttpResponse update(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            // There is no separate existence check: the store receives both ids, and whatever
            // error it returns becomes the answer.
            return changed(store.devices.update(projectId(call), deviceId(call), body, by(call)), store.events);
        });
    }

    HttpResponse remove(ApiCall &call) { return changed(store.devices.remove(projectId(call), deviceId(call)), store.events); }

    HttpResponse move(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QJsonValue target = body.value(QStringLiteral("targetGroupId"));
            const QString groupId = recordId(target);
            // An empty groupId alone does not show whether the client asked for no group or sent
            // something unusable. Absent, null and "" count as no group; another value that
            // recordId() finds no id in is refused, so a malformed request does not move the
            // device.
            if (groupId.isEmpty() && !target.isNull() && !target.isUndefined() && target != QJsonValue(QString()))
                return ApiError::validation(QStringLiteral("targetGroupId must be a group id or null"),
                                            QStringLiteral("targetGroupId"))
                    .toResponse();
            return changed(store.devices.move(projectId(call), deviceId(call), groupId, by(call)), store.events);
        });
    }

    // Also does the work for syncTemplate(), once that has made its own check.
    HttpResponse applyTemplate(ApiCall &call)
    {
        return changed(store.templateService.apply(projectId(call), deviceId(call), call.param(QStringLiteral("templateId"))),
                       store.events);
    }

    HttpResponse syncTemplate(ApiCall &call)
    {
        Outcome<QJsonObject> device = store.devices.get(projectId(call), deviceId(call));
        if (!device)
            return device.error().toResponse();
        // Syncing is applying again, but only for the template the device already refers to.
        // recordId() gives the stored id as text, the form in which the path parameter comes; a
        // device without a template does not match and gets a conflict.
        if (recordId(device.value().value(QStringLiteral("templateId"))) != call.param(QStringLiteral("templateId")))
            return ApiError::conflict(QStringLiteral("The device was not made from this template")).toResponse();
        return applyTemplate(call);
    }

    HttpResponse listTags(ApiCall &call)
    {
        // The tag operations take a device id without a project. This check is what ties the
        // device to the project in the path, here and in the tag handlers below.
        if (auto refusal = missing(call))
            return *refusal;
        return respond(store.tags.list(deviceId(call)));
    }

    HttpResponse createTag(ApiCall &call)
    {
        // Runs before the body is read, so an unknown project or device is reported even when the
        // JSON is malformed.
        if (auto refusal = missing(call))
            return *refusal;
        return withJsonBody(call, [&](const QJsonObject &body) {
            return changed(store.tags.create(deviceId(call), body), store.events);
        });
    }

    HttpResponse updateTag(ApiCall &call)
    {
        if (auto refusal = missing(call))
            return *refusal;
        return withJsonBody(call, [&](const QJsonObject &body) {
            // The tag is addressed through its device, so both ids go to the store.
            return changed(store.tags.update(deviceId(call), call.param(QStringLiteral("tagId")), body), store.events);
        });
    }

    HttpResponse removeTag(ApiCall &call)
    {
        if (auto refusal = missing(call))
            return *refusal;
        return changed(store.tags.remove(deviceId(call), call.param(QStringLiteral("tagId"))), store.events);
    }
};
} // namespace

void addDeviceRoutes(ApiRouter &router, ProjectRepository &projects, DeviceStore &store)
{
    // The struct has no constructor, so it is built with braces and then moved into the shared
    // object. All the routes below work on this one instance.
    auto h = std::make_shared<DeviceHandlers>(DeviceHandlers{projects, store});
    const auto needs = [](const char *code) { return RouteAccess::needs(QString::fromLatin1(code)); };
    router.add("GET", BASE, needs("device:view"), bindHandler(h, &DeviceHandlers::list));
    router.add("GET", BASE + QStringLiteral("/stats"), needs("device:view"), bindHandler(h, &DeviceHandlers::stats));
    router.add("POST", BASE, needs("device:create"), bindHandler(h, &DeviceHandlers::create));
    router.add("GET", BASE + QStringLiteral("/:deviceId"), needs("device:view"), bindHandler(h, &DeviceHandlers::get));
    router.add("PATCH", BASE + QStringLiteral("/:deviceId"), needs("device:edit"), bindHandler(h, &DeviceHandlers::update));
    router.add("DELETE", BASE + QStringLiteral("/:deviceId"), needs("device:delete"), bindHandler(h, &DeviceHandlers::remove));
    router.add("POST", BASE + QStringLiteral("/:deviceId/move"), needs("device:edit"), bindHandler(h, &DeviceHandlers::move));
    // Applying and syncing rewrite the device, so they need the right to edit it; no separate
    // template permission is asked for here.
    router.add("POST", BASE + QStringLiteral("/:deviceId/templates/:templateId/apply"), needs("device:edit"),
               bindHandler(h, &DeviceHandlers::applyTemplate));
    router.add("POST", BASE + QStringLiteral("/:deviceId/templates/:templateId/sync"), needs("device:edit"),
               bindHandler(h, &DeviceHandlers::syncTemplate));
    // Reading tags needs only the right to view devices. Changing them has its own codes, so a
    // role may edit devices without being able to touch their tags, or the other way round.
    router.add("GET", BASE + QStringLiteral("/:deviceId/tags"), needs("device:view"), bindHandler(h, &DeviceHandlers::listTags));
    router.add("POST", BASE + QStringLiteral("/:deviceId/tags"), needs("datatag:create"),
               bindHandler(h, &DeviceHandlers::createTag));
    router.add("PATCH", BASE + QStringLiteral("/:deviceId/tags/:tagId"), needs("datatag:edit"),
               bindHandler(h, &DeviceHandlers::updateTag));
    router.add("DELETE", BASE + QStringLiteral("/:deviceId/tags/:tagId"), needs("datatag:delete"),
               bindHandler(h, &DeviceHandlers::removeTag));
}

} // namespace velmora::server
