/*
 * Writes pages to the server in batches of one folder each and reports a single merged outcome.
 * run starts every batch; each one first uploads its inline background images, then sends its
 * records with one saveAllPages call. The replies arrive later, so the callbacks share ownership
 * of the job or of the batch data they need. m_pending counts the open batches, and the last to
 * end calls m_finished with the confirmed revisions and the errors of all.
 */
#include "document/project_save_job.h"

#include "document/page_background.h"
#include "api/net/reply_envelope.h"
#include "api/rest/page_service.h"

#include <QDebug>
#include <QJsonArray>

namespace velmora {
namespace {

const QString BACKGROUND = QStringLiteral("backgroundImage");

} // namespace

// A reply can succeed as HTTP and still refuse the request with "success": false in its data. Only
// a literal false counts as refusal; a reply without that field is confirmed.
bool serverConfirmed(const ApiOutcome &outcome)
{
    if (!outcome.ok)
        return false;
    const QJsonValue data = envelopeData(outcome.response.body);
    return !(data.isObject() && data.toObject().value(u"success") == QJsonValue(false));
}

// Meant for outcomes that serverConfirmed turned down. The error's own message comes first, then
// the HTTP status, and for a refusal inside a successful reply the server's message or "rejected".
QString serverFailureText(const ApiOutcome &outcome)
{
    if (!outcome.error.message.isEmpty())
        return outcome.error.message;
    if (!outcome.ok)
        return QStringLiteral("HTTP %1").arg(outcome.error.status);
    return envelopeData(outcome.response.body).toObject().value(u"message").toString(QStringLiteral("rejected"));
}

ProjectSaveJob::ProjectSaveJob(PageService &pages, QObject *context, QString projectId, PreviewUpload previews,
                               Finished finished) :
    m_pages(pages),
    m_context(context),
    m_projectId(std::move(projectId)),
    m_previews(std::move(previews)),
    m_finished(std::move(finished))
{
}

void ProjectSaveJob::run(PageService &pages, QObject *context, const QString &projectId,
                         std::vector<FolderBatch> batches, PreviewUpload previews, Finished finished)
{
    // Must be owned by a shared_ptr from the start, because writeBatch calls shared_from_this.
    std::shared_ptr<ProjectSaveJob> job(
        new ProjectSaveJob(pages, context, projectId, std::move(previews), std::move(finished)));
    // With nothing to write, finished is called before run returns, with no confirmed pages and no
    // errors.
    if (batches.empty()) {
        job->m_finished(job->m_outcome);
        return;
    }
    // Set to the full count before any batch starts, so a batch that ends early cannot bring it to
    // zero while others have yet to begin.
    job->m_pending = int(batches.size());
    for (FolderBatch &batch : batches)
        job->writeBatch(std::move(batch));
}

void ProjectSaveJob::writeBatch(FolderBatch batch)
{
    for (PageToWrite &page : batch.pages) {
        // Image addresses are brought to their stored form here, while inline images are left for
        // uploadBackgrounds.
        const QString image = page.record.value(BACKGROUND).toString();
        if (!image.isEmpty() && !page_background::isInlineImage(image))
            page.record.insert(BACKGROUND, page_background::storedForm(image));
    }
    // Moved to shared ownership because upload callbacks change the records after this method has
    // returned.
    auto shared = std::make_shared<FolderBatch>(std::move(batch));
    uploadBackgrounds(shared, [self = shared_from_this(), shared] { self->sendBatch(*shared); });
}

void ProjectSaveJob::uploadBackgrounds(const std::shared_ptr<FolderBatch> &batch, const std::function<void()> &then)
{
    // With two uploads the count goes 1, 2, 3; the release after the loop and the two replies
    // bring it to 0. Without uploads that last release calls `then` at once.
    auto waiting = std::make_shared<int>(1); // released after the loop, so `then` runs once
    auto release = [waiting, then] {
        if (--*waiting == 0)
            then();
    };
    for (size_t i = 0; i < batch->pages.size(); ++i) {
        PageToWrite &page = batch->pages[i];
        const QString image = page.record.value(BACKGROUND).toString();
        if (!page_background::isInlineImage(image))
            continue;
        const QString pageName = page.record.value(u"name").toString();
        const std::optional<QByteArray> bytes = page_background::dataUrlBytes(image);
        // The upload addresses the page by its server name. If the server knows "Pump 1" and the
        // record now says "Pump 2", the image travels inside the record instead.
        if (!bytes || page.serverName.isEmpty() || page.serverName != pageName) {
            // A page the server does not hold yet keeps its image inline; the next save uploads it.
            if (!bytes)
                qWarning().noquote() << "[projectSaveService] Failed to upload background for page" << pageName
                                     << "unreadable image address";
            continue;
        }
        // Counted before the request goes out, so its reply always has a count to release.
        ++*waiting;
        m_pages
            .uploadBackground(m_projectId, page.serverName, *bytes,
                              QString::fromLatin1(page_background::UPLOAD_FILE_NAME), batch->folder)
            ->then(m_context, [batch, i, pageName, release](const ApiOutcome &outcome) {
                // Once confirmed, the record names the uploaded file instead of carrying the
                // image. A failed upload is only logged, and the page is still sent with its image
                // inline.
                if (serverConfirmed(outcome))
                    batch->pages[i].record.insert(BACKGROUND, QString::fromLatin1(page_background::UPLOAD_FILE_NAME));
                else
                    qWarning().noquote() << "[projectSaveService] Failed to upload background for page" << pageName
                                         << serverFailureText(outcome);
                release();
            });
    }
    release();
}

void ProjectSaveJob::sendBatch(const FolderBatch &batch)
{
    QJsonArray records;
    std::vector<std::pair<QString, quint64>> revisions;
    bool carriesPreview = false;
    for (const PageToWrite &page : batch.pages) {
        records.append(page.record);
        revisions.emplace_back(page.pageId, page.revision);
        // The pictures go only with the batch that holds the previewed page, so other folders do
        // not send them.
        carriesPreview = carriesPreview || page.pageId == m_previews.pageId;
    }
    PageService::SaveAllOptions options;
    options.groupName = batch.folder;
    if (carriesPreview && !m_previews.pictures.isEmpty()) {
        options.preview = m_previews.pictures.preview;
        options.previewSmall = m_previews.pictures.previewSmall;
        options.previewPageName = m_previews.pageName;
        options.previewPageId = m_previews.pageId;
    }
    m_pages.saveAllPages(m_projectId, records, options)
        ->then(m_context, [self = shared_from_this(), revisions](const ApiOutcome &outcome) {
            if (serverConfirmed(outcome))
                self->m_outcome.confirmed.insert(self->m_outcome.confirmed.end(), revisions.begin(), revisions.end());
            else
                self->m_outcome.errors << serverFailureText(outcome);
            self->batchDone();
        });
}

void ProjectSaveJob::batchDone()
{
    // With three batches the count runs 2, 1, 0, and only the last one reports.
    if (--m_pending == 0)
        m_finished(m_outcome);
}

} // namespace velmora
