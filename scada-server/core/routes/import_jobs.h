#pragma once

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/archive/zip_archive.h"
#include "scada-server/core/auth/token_signer.h"

#include <QObject>
#include <QThreadPool>

namespace velmora::server {

class PageRepository;
class ProjectRepository;
struct DeviceStore;

// Page and project imports run here, one at a time on a worker thread with its
// own database connection: unpacking and writing thousands of pages must not
// hold the other clients. Replies arrive on the thread of `context`.
class ImportJobs
{
public:
    ImportJobs(QString databasePath, Clock clock, ZipLimits limits, QObject *context);
    ~ImportJobs(); // waits for a running import

    // The page archive uploaded as "file" into the pages of `projectId`.
    void importPages(const HttpRequest &request, const QString &projectId, bool overwrite, const ApiReply &reply);
    // A project archive: its project record, its pages, then its devices (DeviceArchive); under
    // `projectId` when given, else under the archive's own project code.
    void importProject(const HttpRequest &request, bool overwrite, const QString &projectId, const ApiReply &reply);

private:
    using Work = std::function<HttpResponse(ProjectRepository &, PageRepository &, DeviceStore &)>;
    void run(Work work, const ApiReply &reply);

    QString m_databasePath;
    Clock m_clock;
    ZipLimits m_limits;
    QObject *m_context;
    QThreadPool m_pool;
};

} // namespace velmora::server
