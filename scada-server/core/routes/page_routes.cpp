/*
 * Binds the HTTP addresses of a project's pages to PageRepository, and page imports to ImportJobs.
 * A handler takes ids from the path and query, reads a JSON or multipart body where its route has
 * one, calls the repository and turns the Outcome into a response; a failed Outcome answers
 * through its error's toResponse(). Saves and picture uploads live in the free functions above
 * addPageRoutes(), which registers them next to the shorter handlers written as lambdas. Nothing
 * is remembered here between requests: the handlers share only the repository and import pointers.
 */
#include "scada-server/core/routes/page_routes.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/http/multipart_form.h"
#include "scada-server/core/pages/page_archive.h"
#include "scada-server/core/pages/page_repository.h"
#include "scada-server/core/routes/import_jobs.h"
#include "scada-server/core/server_context.h"

#include <QJsonDocument>

namespace velmora::server {

namespace {
// Reads ask for VIEW and changes for EDIT. The batch-read and export routes are POST but still ask
// for VIEW, because they only read pages.
const QString VIEW = QStringLiteral("project:view");
const QString EDIT = QStringLiteral("project:edit");
const QString BASE = QStringLiteral("/projects/:projectId/pages");

// The group comes from the query, not the path: pages/p1?group=g1 gives page p1 in group g1. Use
// it only on routes whose pattern has :pageName, and not where the group travels under another
// name, as in the move route.
PageKey keyOf(const ApiCall &call)
{
    return {call.param(QStringLiteral("projectId")), call.query(QStringLiteral("group")),
            call.param(QStringLiteral("pageName"))};
}

// For calls that return no data: success carries a null value and the message. The message is
// dropped on failure, where the error brings its own text.
HttpResponse done(const Outcome<void> &outcome, const QString &message = QStringLiteral("ok"))
{
    return outcome ? apiOk(QJsonValue(), message) : outcome.error().toResponse();
}

// Tells text that is not JSON (bad request) from JSON of the wrong shape (validation error naming
// the field). A missing pagesJson part gets here as empty bytes, which Qt reports as a parse
// error, so it ends in the first branch; {"a":1} parses and ends in the second.
Outcome<QJsonArray> parsePageList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Outcome<QJsonArray>::failure(
            ApiError::badRequest(QStringLiteral("Malformed JSON in pagesJson: %1").arg(error.errorString())));
    if (!doc.isArray())
        return Outcome<QJsonArray>::failure(
            ApiError::validation(QStringLiteral("pagesJson must be a JSON list of pages"),
                                 QStringLiteral("pagesJson")));
    return doc.array();
}

// An absent part and a part with no content both give empty bytes, so callers can't tell them
// apart and test with isEmpty() where it matters.
QByteArray fileData(const MultipartForm &form, const QString &name)
{
    const FormPart *part = form.part(name);
    return part ? part->data : QByteArray();
}

// Saves a list of pages into the one group named by the query. The list comes either as "pages" in
// a JSON body or as text in the multipart part pagesJson; only the multipart form can bring
// preview pictures along.
HttpResponse saveAll(ApiCall &call, PageRepository &pages)
{
    const QString projectId = call.param(QStringLiteral("projectId"));
    const QString group = call.query(QStringLiteral("group"));
    if (!isMultipartRequest(call.request)) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            // Checked before toArray(), which would turn a missing or wrongly typed value into an
            // empty list and so hide the mistake from the caller.
            if (!body.value(QStringLiteral("pages")).isArray())
                return ApiError::validation(QStringLiteral("Body needs a list \"pages\""), QStringLiteral("pages"))
                    .toResponse();
            return done(pages.save(projectId, group, body.value(QStringLiteral("pages")).toArray()),
                        QStringLiteral("Saved"));
        });
    }
    Result<MultipartForm> form = MultipartForm::parse(call.request);
    if (!form)
        return ApiError::badRequest(form.error()).toResponse();
    Outcome<QJsonArray> list = parsePageList(fileData(form.value(), QStringLiteral("pagesJson")));
    if (!list)
        return list.error().toResponse();
    // One request carries previews for one page of the list, named by previewPageName. Picture
    // parts that were not sent are passed on as empty bytes.
    PreviewUpload previews{form.value().field(QStringLiteral("previewPageName")),
                           fileData(form.value(), QStringLiteral("preview")),
                           fileData(form.value(), QStringLiteral("previewSmall"))};
    return done(pages.save(projectId, group, list.value(), previews), QStringLiteral("Saved"));
}

// Saves the single page named in the path, by wrapping it in a one-element list for the same
// save() that saveAll() uses. Both body formats first fill page, preview and previewSmall, so the
// steps after the branch don't depend on how the request was sent.
HttpResponse saveOne(ApiCall &call, PageRepository &pages)
{
    const PageKey key = keyOf(call);
    QJsonObject page;
    QByteArray preview, previewSmall;
    if (isMultipartRequest(call.request)) {
        Result<MultipartForm> form = MultipartForm::parse(call.request);
        if (!form)
            return ApiError::badRequest(form.error()).toResponse();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(fileData(form.value(), QStringLiteral("page")), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return ApiError::badRequest(QStringLiteral("Field \"page\" must hold the page as a JSON object"))
                .toResponse();
        page = doc.object();
        preview = fileData(form.value(), QStringLiteral("preview"));
        previewSmall = fileData(form.value(), QStringLiteral("previewSmall"));
    } else {
        Outcome<QJsonObject> body = call.jsonObject();
        if (!body)
            return body.error().toResponse();
        // Two JSON shapes are accepted: {"page":{"a":1}} and plain {"a":1} both give the page
        // {"a":1}. A plain page with a top-level member called "page" is therefore read as the
        // wrapped form.
        page = body.value().contains(QStringLiteral("page")) ? body.value().value(QStringLiteral("page")).toObject()
                                                             : body.value();
    }
    // insert() replaces an existing value, so {"name":"p2"} posted to /save/p1 is saved as p1.
    page.insert(QStringLiteral("name"), key.name); // the address names the page
    // Stays nullopt when neither picture was sent, which is also the case for every JSON body. One
    // picture is enough to fill it, with the other left empty.
    std::optional<PreviewUpload> previews;
    if (!preview.isEmpty() || !previewSmall.isEmpty())
        previews = PreviewUpload{key.name, preview, previewSmall};
    return done(pages.save(key.projectId, key.group, QJsonArray{page}, previews), QStringLiteral("Saved"));
}

// Shared by the background and preview routes, which both need a non-empty part "file". With
// background set, the bytes become a named resource of the page and the answer gives its name and
// URL; otherwise they become the page's previews, with the optional part smallFile as the small
// one.
HttpResponse uploadFile(ApiCall &call, PageRepository &pages, bool background)
{
    Result<MultipartForm> form = MultipartForm::parse(call.request);
    if (!form)
        return ApiError::badRequest(form.error()).toResponse();
    // This points into form, so form has to stay alive until the last use of file below.
    const FormPart *file = form.value().part(QStringLiteral("file"));
    if (!file || file->data.isEmpty())
        return ApiError::validation(QStringLiteral("Field \"file\" is required"), QStringLiteral("file")).toResponse();
    const PageKey key = keyOf(call);
    if (!background)
        return done(pages.setPreviews(key, file->data, fileData(form.value(), QStringLiteral("smallFile"))));
    // A part may come without a file name; the fallback gives the resource a name that the
    // returned URL can use.
    const QString fileName = file->fileName.isEmpty() ? QStringLiteral("bg.png") : file->fileName;
    Outcome<void> stored = pages.putResource(key, fileName, file->data);
    if (!stored)
        return stored.error().toResponse();
    return apiOk(QJsonObject{{QStringLiteral("fileName"), fileName},
                             {QStringLiteral("url"), PageRepository::pageUrl(key, fileName)}});
}
} // namespace

// The router keeps the handlers and runs them after this function has returned, so they hold
// copies of the pointers made here. The objects behind them must outlive the router's use of the
// handlers.
void addPageRoutes(ApiRouter &router, ServerContext &context, PageRepository &pagesRef, ImportJobs &importsRef)
{
    ImportJobs *imports = &importsRef;
    PageRepository *pages = &pagesRef;
    const QString dataDir = context.options.dataDir;

    router.add("GET", BASE + QStringLiteral("/groups"), RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        Outcome<QJsonArray> groups = pages->groups(call.param(QStringLiteral("projectId")));
        return groups ? apiOk(QJsonObject{{QStringLiteral("groups"), groups.value()}}) : groups.error().toResponse();
    });
    router.add("POST", BASE + QStringLiteral("/groups"), RouteAccess::needs(EDIT), [pages](ApiCall &call) {
        // The inner lambda may capture by reference because withJsonBody() returns the finished
        // response: the lambda has run, if at all, before call goes out of scope.
        return withJsonBody(call, [&](const QJsonObject &body) {
            return done(pages->createGroup(call.param(QStringLiteral("projectId")),
                                           body.value(QStringLiteral("groupName")).toString()));
        });
    });
    router.add("DELETE", BASE + QStringLiteral("/groups/:groupName"), RouteAccess::needs(EDIT), [pages](ApiCall &call) {
        return done(
            pages->deleteGroup(call.param(QStringLiteral("projectId")), call.param(QStringLiteral("groupName"))));
    });
    router.add("GET", BASE, RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        // Keeps "no group given" apart from an empty group: without the parameter this stays
        // nullopt, while ?group= passes on an empty string.
        std::optional<QString> group;
        if (call.hasQuery(QStringLiteral("group")))
            group = call.query(QStringLiteral("group"));
        Outcome<QJsonArray> list = pages->pages(call.param(QStringLiteral("projectId")), group);
        return list ? apiOk(QJsonObject{{QStringLiteral("pages"), list.value()}}) : list.error().toResponse();
    });
    router.add("GET", BASE + QStringLiteral("/outline"), RouteAccess::needs(VIEW),
               [pages](ApiCall &call) { return respond(pages->outline(call.param(QStringLiteral("projectId")))); });
    router.add("GET", BASE + QStringLiteral("/projects-dir"), RouteAccess::needs(VIEW),
               [pages, dataDir](ApiCall &call) {
                   // The directory is the same for every project; the check is there so that an
                   // unknown project gets an error instead of a path.
                   if (Outcome<void> project = pages->requireProject(call.param(QStringLiteral("projectId"))); !project)
                       return project.error().toResponse();
                   return apiOk(QJsonObject{{QStringLiteral("projectsDir"), dataDir},
                                            {QStringLiteral("storage"), QStringLiteral("sqlite")}});
               });
    router.add("GET", BASE + QStringLiteral("/all/data"), RouteAccess::needs(VIEW),
               [pages](ApiCall &call) { return respond(pages->readAll(call.param(QStringLiteral("projectId")))); });
    router.add("POST", BASE + QStringLiteral("/batch-read"), RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            QStringList names;
            // A value that is not a string becomes an empty name and still counts towards the
            // limit. Missing names give an empty list.
            for (const QJsonValue &v : body.value(QStringLiteral("names")).toArray())
                names.append(v.toString());
            // 1000 names pass and 1001 are refused, before any page is read.
            if (names.size() > 1000)
                return ApiError::validation(QStringLiteral("At most 1000 pages per batch"), QStringLiteral("names"))
                    .toResponse();
            Outcome<QJsonArray> list = pages->readMany(call.param(QStringLiteral("projectId")),
                                                       body.value(QStringLiteral("groupName")).toString(), names);
            return list ? apiOk(QJsonObject{{QStringLiteral("pages"), list.value()}}) : list.error().toResponse();
        });
    });
    router.add("POST", BASE + QStringLiteral("/save"), RouteAccess::needs(EDIT).uploads(),
               [pages](ApiCall &call) { return saveAll(call, *pages); });
    router.add("POST", BASE + QStringLiteral("/save/:pageName"), RouteAccess::needs(EDIT).uploads(),
               [pages](ApiCall &call) { return saveOne(call, *pages); });
    // Fixed paths of the same shape, such as /groups and /outline, are registered before this
    // pattern, which would fit them too.
    router.add("GET", BASE + QStringLiteral("/:pageName"), RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        Outcome<QByteArray> page = pages->readText(keyOf(call));
        // The stored text is spliced into the envelope without being parsed: {"name":"p1"} becomes
        // {"success":true,"data":{"name":"p1"}}. readText() must therefore return one complete
        // JSON value, or the whole answer is malformed.
        return page ? apiOkRaw(R"({"success":true,"data":)" + page.value() + '}') : page.error().toResponse();
    });
    router.add("DELETE", BASE + QStringLiteral("/:pageName"), RouteAccess::needs(EDIT),
               [pages](ApiCall &call) { return done(pages->remove(keyOf(call)), QStringLiteral("Deleted")); });
    router.add("PATCH", BASE + QStringLiteral("/:pageName/rename"), RouteAccess::needs(EDIT), [pages](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            return done(pages->rename(keyOf(call), body.value(QStringLiteral("newName")).toString()),
                        QStringLiteral("Renamed"));
        });
    });
    router.add("PATCH", BASE + QStringLiteral("/:pageName/move"), RouteAccess::needs(EDIT), [pages](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            // Passes the ids one by one because the source group is in fromGroup, while keyOf()
            // reads "group". The target group comes from the body.
            return done(pages->move(call.param(QStringLiteral("projectId")), call.param(QStringLiteral("pageName")),
                                    call.query(QStringLiteral("fromGroup")),
                                    body.value(QStringLiteral("toGroup")).toString()),
                        QStringLiteral("Moved"));
        });
    });
    router.add("POST", BASE + QStringLiteral("/:pageName/background"), RouteAccess::needs(EDIT).uploads(),
               [pages](ApiCall &call) { return uploadFile(call, *pages, true); });
    router.add("POST", BASE + QStringLiteral("/:pageName/preview"), RouteAccess::needs(EDIT).uploads(),
               [pages](ApiCall &call) { return uploadFile(call, *pages, false); });
    router.add("GET", BASE + QStringLiteral("/:pageName/:fileName"), RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        Outcome<StoredFile> file = pages->resource(keyOf(call), call.param(QStringLiteral("fileName")));
        if (!file)
            return file.error().toResponse();
        HttpResponse response = HttpResponse::bytes(200, file.value().data, file.value().contentType);
        // Stops browsers from guessing another content type than the one sent with the uploaded
        // bytes.
        response.setHeader("X-Content-Type-Options", "nosniff");
        // Lets browsers store the file but makes them ask again before reuse, since a new upload
        // under the same name, bg.png for example, keeps the same URL.
        response.setHeader("Cache-Control", "no-cache");
        return response;
    });

    router.add("POST", BASE + QStringLiteral("/export"), RouteAccess::needs(VIEW), [pages](ApiCall &call) {
        const QString projectId = call.param(QStringLiteral("projectId"));
        Outcome<QList<PageBundle>> bundles = pages->exportBundles(projectId);
        if (!bundles)
            return bundles.error().toResponse();
        // The archive is built whole in memory before the response is sent.
        HttpResponse response = HttpResponse::bytes(200, PageArchive::write(bundles.value()), "application/zip");
        response.setHeader("Content-Disposition", "attachment; filename=\"" + projectId.toUtf8() + "-pages.zip\"");
        return response;
    });
    router.addAsync("POST", BASE + QStringLiteral("/import"), RouteAccess::needs(EDIT).uploads(),
                    [imports](ApiCall &call, const ApiReply &reply) {
                        // The answer is not returned here but given later through reply, which the
                        // import job receives. Only the exact text "true" turns overwriting on;
                        // "1" or "TRUE" leave it off.
                        imports->importPages(call.request, call.param(QStringLiteral("projectId")),
                                             call.query(QStringLiteral("overwrite")) == QLatin1String("true"), reply);
                    });
}

} // namespace velmora::server
