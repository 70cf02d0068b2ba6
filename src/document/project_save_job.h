#pragma once

#include "core/base/result.h"
#include "document/page_source.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace velmora {

class PageService;
struct ApiOutcome;

// A reply the server accepted: transport success and no `success: false` in the envelope.
bool serverConfirmed(const ApiOutcome &outcome);
QString serverFailureText(const ApiOutcome &outcome);

// One page record of a save, taken at the moment the save started.
struct PageToWrite
{
    QString pageId;
    QString serverName; // the name the server stores the page under; empty for a new page
    QJsonObject record;
    quint64 revision = 0;
};

// The pages of one folder ("" = root): one save request.
struct FolderBatch
{
    QString folder;
    std::vector<PageToWrite> pages;
};

// Writes folder batches to a server project: first every inline background
// image of a page already on the server is uploaded as "bg.png" (a failed upload
// keeps the image inline, so nothing is lost), then one save request per folder;
// the preview pictures go with the request that carries the previewed page.
class ProjectSaveJob : public std::enable_shared_from_this<ProjectSaveJob>
{
public:
    using Finished = std::function<void(const SaveOutcome &outcome)>;

    static void run(PageService &pages, QObject *context, const QString &projectId, std::vector<FolderBatch> batches,
                    PreviewUpload previews, Finished finished);

private:
    ProjectSaveJob(PageService &pages, QObject *context, QString projectId, PreviewUpload previews, Finished finished);
    void writeBatch(FolderBatch batch);
    void uploadBackgrounds(const std::shared_ptr<FolderBatch> &batch, const std::function<void()> &then);
    void sendBatch(const FolderBatch &batch);
    void batchDone();

    PageService &m_pages;
    QObject *m_context;
    QString m_projectId;
    PreviewUpload m_previews;
    Finished m_finished;
    int m_pending = 0;
    SaveOutcome m_outcome;
};

} // namespace velmora
