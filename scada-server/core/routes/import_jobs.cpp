/*
 * Runs page and project imports away from the thread that serves requests. The public methods pack
 * the request and options into a job, and run() gives it to a pool, where it opens its own
 * database connection, builds the repositories on it and does the work. A project import writes
 * the project record, then its pages, then its devices, and removes a project it created itself if
 * one of the later steps fails. The finished response travels back through the context object.
 */
#include "scada-server/core/routes/import_jobs.h"

#include "scada-server/core/api/name_rules.h"
#include "scada-server/core/devices/device_archive.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/page_repository.h"
#include "scada-server/core/pages/project_repository.h"
#include "scada-server/core/routes/uploads.h"

#include <QtConcurrent/QtConcurrentRun>

namespace velmora::server {

namespace {
HttpResponse importPagesInto(const HttpRequest &request, const ZipLimits &limits, const QString &projectId,
                             bool overwrite, PageRepository &pages)
{
    Outcome<PageArchive::Contents> contents = requireUploadedArchive(request, limits);
    if (!contents)
        return contents.error().toResponse();
    Outcome<ImportSummary> summary = pages.importBundles(projectId, contents.value().bundles, overwrite);
    return summary ? apiOk(summary.value().toJson(), QStringLiteral("Imported")) : summary.error().toResponse();
}

HttpResponse importWholeProject(const HttpRequest &request, const ZipLimits &limits, bool overwrite,
                                const QString &targetId, ProjectRepository &projects, PageRepository &pages,
                                DeviceStore &devices)
{
    Outcome<PageArchive::Contents> contents = requireUploadedArchive(request, limits);
    if (!contents)
        return contents.error().toResponse();
    QJsonObject project = contents.value().project;
    // Taken out, not just read, so that the device archive does not get saved as part of the
    // project record. An archive without devices gives an empty object here.
    const QJsonObject deviceArchive = project.take(QStringLiteral("devices")).toObject();
    // Tested before the target id is put in, so naming a target does not let a pages-only archive
    // pass as a project.
    if (project.value(QStringLiteral("projectId")).toString().isEmpty())
        return ApiError{400,
                        QStringLiteral("IMPORT_ERROR"),
                        QStringLiteral("The archive holds pages only; import it into a project's pages"),
                        {}}
            .toResponse();
    if (!targetId.isEmpty()) {
        if (Outcome<void> valid = checkProjectId(targetId); !valid)
            return valid.error().toResponse();
        // Replaces the archive's code before the existence check. An archive of project A with
        // target B looks for, creates or overwrites B and leaves A alone.
        project.insert(QStringLiteral("projectId"), targetId);
    }
    const QString projectId = project.value(QStringLiteral("projectId")).toString();
    // Remembered for the rest of the import: it chooses between update and create, and later tells
    // whether a failure may remove the project.
    const bool existed = projects.get(projectId).ok();
    if (existed && !overwrite)
        return ApiError::conflict(QStringLiteral("Project \"%1\" already exists").arg(projectId)).toResponse();
    // Overwriting gives the project the archive's config whole, not merged into the current one.
    Outcome<QJsonObject> saved = existed ? projects.update(projectId, project, ProjectRepository::Config::Replace)
                                         : projects.create(project);
    if (!saved)
        return saved.error().toResponse();
    // Overwriting is on whatever the caller sent: here the project is either new or the caller has
    // already agreed to overwrite it.
    Outcome<ImportSummary> summary = pages.importBundles(projectId, contents.value().bundles, true);
    if (!summary) {
        // Pages are validated before anything is written, so this is a storage
        // failure; drop a project this import created rather than leave it half-filled.
        if (!existed)
            projects.remove(projectId);
        return summary.error().toResponse();
    }
    Outcome<QJsonObject> deviceReport = DeviceArchive::read(devices, projectId, deviceArchive);
    if (!deviceReport) {
        // As with the pages, only a project created by this import is removed; one that existed
        // before must not be deleted.
        if (!existed)
            projects.remove(projectId);
        return deviceReport.error().toResponse();
    }
    QJsonObject result = summary.value().toJson();
    result.insert(QStringLiteral("devices"), deviceReport.value());
    // The id really used, which differs from the archive's own when a target was given.
    result.insert(QStringLiteral("projectId"), projectId);
    result.insert(QStringLiteral("project"), saved.value());
    return apiOk(result, QStringLiteral("Imported"));
}
} // namespace

ImportJobs::ImportJobs(QString databasePath, Clock clock, ZipLimits limits, QObject *context) :
    m_databasePath(std::move(databasePath)),
    m_clock(std::move(clock)),
    m_limits(limits),
    m_context(context)
{
    // One at a time: a second import would only wait for the first one's write lock.
    m_pool.setMaxThreadCount(1);
}

ImportJobs::~ImportJobs()
{
    // Blocks until the pool is idle, queued imports included. Replies are delivered by the
    // context's event loop, so they may still be pending after this.
    m_pool.waitForDone();
}

void ImportJobs::importPages(const HttpRequest &request, const QString &projectId, bool overwrite,
                             const ApiReply &reply)
{
    // The job runs after this call has returned, so it takes copies of the request, limits and
    // options; capturing the caller's reference could leave it dangling.
    run([request, limits = m_limits, projectId, overwrite](ProjectRepository &, PageRepository &pages, DeviceStore &) {
        return importPagesInto(request, limits, projectId, overwrite, pages);
    },
        reply);
}

void ImportJobs::importProject(const HttpRequest &request, bool overwrite, const QString &projectId,
                               const ApiReply &reply)
{
    run([request, limits = m_limits, overwrite, projectId](ProjectRepository &projects, PageRepository &pages,
                                                            DeviceStore &devices) {
        return importWholeProject(request, limits, overwrite, projectId, projects, pages, devices);
    },
        reply);
}

void ImportJobs::run(Work work, const ApiReply &reply)
{
    // Path and clock are copied as well, so the job does not reach into this object from the
    // worker thread.
    QtConcurrent::run(&m_pool, [path = m_databasePath, clock = m_clock, work = std::move(work)] {
        // A connection belongs to the thread that opened it.
        Result<std::unique_ptr<Database>> db = Database::open(path);
        if (!db)
            return ApiError::storage(db.error()).toResponse();
        // Built anew for each job on the job's own connection. They are declared after `db`, so
        // they are destroyed before the connection they refer to.
        ProjectRepository projects(*db.value(), clock);
        PageRepository pages(*db.value(), clock);
        DeviceStore devices(*db.value(), clock);
        return work(projects, pages, devices);
    }).then(m_context, [reply](const HttpResponse &response) { reply(response); });
}

} // namespace velmora::server
