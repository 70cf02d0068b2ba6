/*
 * Registers the endpoints for projects as a whole: listing, creating, changing, deleting, the
 * default project, the cover image, and import and export. Most work is passed to
 * ProjectRepository, with DeviceStore supplying device figures and the signal that devices may
 * have changed. Deletion goes to removeProject(), and the manage routes are added by the last call
 * of addProjectRoutes(). Handlers that can affect which devices run call store->events.changed()
 * after the change, so a new route of that kind needs the same call.
 */
#include "scada-server/core/routes/project_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_archive.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/page_repository.h"
#include "scada-server/core/pages/project_repository.h"
#include "scada-server/core/routes/import_jobs.h"
#include "scada-server/core/routes/project_manage_routes.h"
#include "scada-server/core/routes/project_removal.h"
#include "scada-server/core/routes/uploads.h"
#include "scada-server/core/server_context.h"

namespace velmora::server {

namespace {
// For calls without a result: success sends the default ok answer, failure sends the error's own
// response.
HttpResponse done(const Outcome<void> &outcome)
{
    return outcome ? apiOk() : outcome.error().toResponse();
}

} // namespace

// The references are turned into pointers so that the handlers, which run long after this function
// returns, can capture them by value. The objects must live as long as the router uses the
// handlers.
void addProjectRoutes(ApiRouter &router, ServerContext &context, ProjectRepository &projectsRef,
                      PageRepository &pagesRef, ImportJobs &importsRef, DeviceStore &storeRef)
{
    DeviceStore *store = &storeRef;
    ImportJobs *imports = &importsRef;
    ProjectRepository *projects = &projectsRef;
    PageRepository *pages = &pagesRef;
    const QString dataDir = context.options.dataDir;
    const RouteAccess view = RouteAccess::needs(QStringLiteral("project:view"));

    router.add("GET", QStringLiteral("/projects/overview"), RouteAccess::signedIn(),
               [projects, store, dataDir](ApiCall &) {
                   // No project is in the address, so the device figures are asked for with an
                   // empty project id.
                   Outcome<QJsonObject> devices = store->devices.stats({});
                   if (!devices)
                       return devices.error().toResponse();
                   return respond(projects->overview(databaseBytes(dataDir), devices.value()));
               });
    router.add("GET", QStringLiteral("/projects"), view, [projects](ApiCall &call) {
        const Pagination page = pageRequest(call);
        // The same page values go into the query and the paged answer, so what the caller is told
        // matches what was asked of the repository. Disabled projects are asked for only with
        // includeDisabled=true, spelled exactly so.
        return respondPaged(projects->list({page.page, page.pageSize, call.query(QStringLiteral("keyword")),
                                            call.query(QStringLiteral("includeDisabled")) == QLatin1String("true")}),
                            page);
    });
    router.add("POST", QStringLiteral("/projects"), RouteAccess::needs(QStringLiteral("project:create")),
               [projects](ApiCall &call) {
                   // The body is taken by value because the handler adds to it. insert()
                   // overwrites, so a createdBy or updatedBy sent by the client is replaced with
                   // the signed-in user. Reading identity relies on the route's access rule: it
                   // must not become a public route.
                   return withJsonBody(call, [&](QJsonObject body) {
                       body.insert(QStringLiteral("createdBy"), call.identity->username);
                       body.insert(QStringLiteral("updatedBy"), call.identity->username);
                       return respond(projects->create(body));
                   });
               });
    router.add("GET", QStringLiteral("/projects/default-config"), RouteAccess::signedIn(), [projects](ApiCall &) {
        return apiOk(QJsonObject{{QStringLiteral("projectId"), projects->defaultProject()}});
    });
    router.add("PUT", QStringLiteral("/projects/default-config"), RouteAccess::needs(QStringLiteral("project:config")),
               [projects](ApiCall &call) {
                   return withJsonBody(call, [&](const QJsonObject &body) {
                       // A missing or non-string projectId arrives as an empty string. Clearing
                       // the default has its own DELETE route.
                       return done(projects->setDefaultProject(body.value(QStringLiteral("projectId")).toString()));
                   });
               });
    router.add("DELETE", QStringLiteral("/projects/default-config"),
               RouteAccess::needs(QStringLiteral("project:config")),
               [projects](ApiCall &) { return done(projects->clearDefaultProject()); });
    // Asynchronous: the response is delivered through reply once the import has finished, and not
    // by returning from this handler.
    router.addAsync("POST", QStringLiteral("/projects/import"),
                    RouteAccess::needs(QStringLiteral("project:create")).uploads(),
                    [imports, store](ApiCall &call, const ApiReply &reply) {
                        // `projectId`: import under another project code than the archive's.
                        imports->importProject(call.request,
                                               call.query(QStringLiteral("overwrite")) == QLatin1String("true"),
                                               call.query(QStringLiteral("projectId")).trimmed(),
                                               [store, reply](HttpResponse response) {
                                                   store->events.changed();
                                                   reply(std::move(response));
                                               });
                    });

    router.add("GET", QStringLiteral("/projects/:projectId"), view,
               [projects](ApiCall &call) { return respond(projects->get(call.param(QStringLiteral("projectId")))); });
    router.add("PATCH", QStringLiteral("/projects/:projectId"), RouteAccess::needs(QStringLiteral("project:edit")),
               [projects, store](ApiCall &call) {
                   return withJsonBody(call, [&](QJsonObject body) {
                       body.insert(QStringLiteral("updatedBy"), call.identity->username);
                       Outcome<QJsonObject> updated = projects->update(call.param(QStringLiteral("projectId")), body);
                       // Announced after every successful update, also when only a name changed,
                       // because the handler doesn't compare old and new values. A refused update
                       // announces nothing.
                       if (updated) // enabling or disabling starts or stops its devices
                           store->events.changed();
                       return respond(updated);
                   });
               });
    router.add("DELETE", QStringLiteral("/projects/:projectId"), RouteAccess::needs(QStringLiteral("project:delete")),
               [projects, store](ApiCall &call) { return removeProject(call, *projects, *store); });

    // The cover image is readable without a token (the console shows it in lists).
    router.add("GET", QStringLiteral("/projects/:projectId/image"), RouteAccess::publicRoute(),
               [projects](ApiCall &call) {
                   Outcome<QPair<QByteArray, QByteArray>> image = projects->image(
                       call.param(QStringLiteral("projectId")));
                   if (!image)
                       return image.error().toResponse();
                   // The pair holds the image bytes first and their content type second.
                   HttpResponse response = HttpResponse::bytes(200, image.value().first, image.value().second);
                   // The bytes come from an upload, so browsers are told to keep to the content
                   // type sent and not guess another.
                   response.setHeader("X-Content-Type-Options", "nosniff");
                   return response;
               });
    router.add("POST", QStringLiteral("/projects/:projectId/image"),
               RouteAccess::needs(QStringLiteral("project:edit")).uploads(), [projects](ApiCall &call) {
                   Outcome<FormPart> file = requireUploadedFile(call.request);
                   if (!file)
                       return file.error().toResponse();
                   const QString projectId = call.param(QStringLiteral("projectId"));
                   // Only the bytes are handed on; the file name and type the client sent with the
                   // upload are not used.
                   if (Outcome<void> stored = projects->setImage(projectId, file.value().data); !stored)
                       return stored.error().toResponse();
                   // Points to the GET image route above, with the /api/v1 prefix that the
                   // patterns registered here leave out. If either changes, this text must follow.
                   return apiOk(QJsonObject{
                       {QStringLiteral("imageUrl"), QStringLiteral("/api/v1/projects/%1/image").arg(projectId)}});
               });

    // Builds a ZIP from three sources: the project record, the page bundles and the devices. Any
    // of them failing ends the request with that error, so no partial archive is sent.
    router.add("POST", QStringLiteral("/projects/:projectId/export"), view, [projects, pages, store](ApiCall &call) {
        const QString projectId = call.param(QStringLiteral("projectId"));
        Outcome<QJsonObject> project = projects->get(projectId);
        if (!project)
            return project.error().toResponse();
        QList<PageBundle> bundles;
        // Pages are included unless the query says exactly includePages=false. Then the list stays
        // empty, and the archive is still written with the record and its devices.
        if (call.query(QStringLiteral("includePages")) != QLatin1String("false")) {
            Outcome<QList<PageBundle>> all = pages->exportBundles(projectId);
            if (!all)
                return all.error().toResponse();
            bundles = all.value();
        }
        // Devices travel inside the project record (their secrets masked).
        Outcome<QJsonObject> devices = DeviceArchive::write(*store, projectId);
        if (!devices)
            return devices.error().toResponse();
        // A copy that gets the devices added; a "devices" member already in the record would be
        // replaced.
        QJsonObject record = project.value();
        record.insert(QStringLiteral("devices"), devices.value());
        HttpResponse response = HttpResponse::bytes(200, PageArchive::write(bundles, record),
                                                    "application/zip");
        response.setHeader("Content-Disposition", "attachment; filename=\"" + projectId.toUtf8() + ".zip\"");
        return response;
    });
    addProjectManageRoutes(router, dataDir, *projects, storeRef);
}

} // namespace velmora::server
