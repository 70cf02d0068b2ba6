/*
 * Keeps the pages in the page store in step with their copies on the server. open fills the store
 * with stubs made from the project outline, and ensureLoaded replaces a stub's content with the
 * real record once the page is needed. Sets and maps keyed by page id record which pages are still
 * stubs, which reads failed, and the folder and server name of each page; a page with no server
 * name exists only locally. Server calls are asynchronous, so replies look pages up again by id.
 * Saves wait in a queue and run one at a time.
 */
#include "core/document/project_document.h"

#include "core/page/base_page.h"
#include "server/net/reply_envelope.h"
#include "server/rest/page_service.h"
#include "stores/page_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace velmora {
namespace {

const QString NAME = QStringLiteral("name");

// A reply the server accepted: transport success and no `success: false` in the envelope.
bool confirmed(const ApiOutcome &outcome)
{
    if (!outcome.ok)
        return false;
    // Only a literal false rejects the reply. A missing field, or data that is not an object,
    // counts as accepted.
    const QJsonValue data = envelopeData(outcome.response.body);
    return !(data.isObject() && data.toObject().value(u"success") == QJsonValue(false));
}

// Picks the most specific text there is: the error's own message, then the HTTP status, then the
// message in the envelope of a reply that arrived but was rejected.
QString failureText(const ApiOutcome &outcome)
{
    if (!outcome.error.message.isEmpty())
        return outcome.error.message;
    if (!outcome.ok)
        return QStringLiteral("HTTP %1").arg(outcome.error.status);
    return envelopeData(outcome.response.body).toObject().value(u"message").toString(QStringLiteral("rejected"));
}

// Data and blob URLs, web addresses and absolute paths can be used as they stand. What remains,
// such as bg.png, is a file stored with its page.
bool isRelativeFileName(const QString &image)
{
    return !image.isEmpty() && !image.startsWith(u"data:") && !image.startsWith(u"blob:")
        && !image.startsWith(u"http://") && !image.startsWith(u"https://") && !image.startsWith(u'/');
}

} // namespace

ProjectDocument::ProjectDocument(PageService &pages, PageStore &store, const QString &projectId, EventBus *bus,
                                 const GraphicFactory *factory, QObject *parent)
    : QObject(parent)
    , m_pages(pages)
    , m_store(store)
    , m_projectId(projectId)
    , m_bus(bus)
    , m_factory(factory)
{
    // Making a page current is what loads it. No callback is passed here, so the list of waiters
    // can hold empty ones.
    connect(&m_store, &PageStore::currentPageChanged, this, [this](const QString &id) { ensureLoaded(id); });
}

// Builds a page that has a name, size and background but no content, and enters it in the
// bookkeeping. The id falls back to the name when the outline gives none.
std::unique_ptr<BasePage> ProjectDocument::makeStub(const QJsonObject &entry, const QString &folder)
{
    auto page = std::make_unique<BasePage>(m_bus, m_factory);
    const QString name = entry.value(NAME).toString();
    const QString id = entry.value(u"id").toString(name);
    QJsonObject record{{NAME, name},
                       {QStringLiteral("width"), entry.value(u"width").toDouble(BasePage::DEFAULT_PAGE_WIDTH)},
                       {QStringLiteral("height"), entry.value(u"height").toDouble(BasePage::DEFAULT_PAGE_HEIGHT)},
                       {QStringLiteral("backgroundColor"), entry.value(u"backgroundColor").toString(QStringLiteral("#1e1e2e"))}};
    if (entry.value(u"previewSmallUrl").isString())
        record.insert(QStringLiteral("previewSmallUrl"), entry.value(u"previewSmallUrl"));
    page->fromJSON(record);
    // The record above carries no id, so it is set separately. Clearing the dirty flag comes last,
    // so that filling the stub does not count as an edit.
    page->setId(id);
    page->clearDirty();
    m_stubs.insert(id);
    m_folderOf.insert(id, folder);
    m_serverName.insert(id, name);
    return page;
}

void ProjectDocument::open(Done done)
{
    m_pages.getProjectOutline(m_projectId)->then(this, [this, done](const ApiOutcome &outcome) {
        QJsonObject outline = envelopeData(outcome.response.body).toObject();
        if (!confirmed(outcome)) {
            qWarning().noquote() << "[projectSaveService] load failed:" << failureText(outcome);
            if (done)
                done(Status::failure(failureText(outcome)));
            return;
        }
        std::vector<std::unique_ptr<BasePage>> stubs;
        // Cleared only after the server has confirmed, so a failed request leaves the bookkeeping
        // of the open pages alone. It must also come before the makeStub calls, which fill it
        // again.
        m_stubs.clear();
        m_failedReads.clear();
        m_folderOf.clear();
        m_serverName.clear();
        // Pages outside a group are entered with an empty folder name.
        for (const QJsonValue &entry : outline.value(u"rootPages").toArray())
            stubs.push_back(makeStub(entry.toObject(), {}));
        for (const QJsonValue &group : outline.value(u"groups").toArray()) {
            const QString folder = group.toObject().value(NAME).toString();
            for (const QJsonValue &entry : group.toObject().value(u"pages").toArray())
                stubs.push_back(makeStub(entry.toObject(), folder));
        }
        if (stubs.empty()) {
            if (done)
                done(Status::failure(QStringLiteral("The project has no pages")));
            return;
        }
        // The id is read before the list is moved into the store.
        const QString first = stubs.front()->id();
        m_store.replacePages(std::move(stubs), first);
        emit opened();
        // done is held back until the first page has its content. If the change of current page
        // has already started that read, this call only joins its waiters.
        ensureLoaded(m_store.currentPageId(), done);
    });
}

QJsonObject ProjectDocument::resolvedRecord(QJsonObject record, const QString &folder) const
{
    const QString image = record.value(u"backgroundImage").toString();
    if (isRelativeFileName(image)) {
        QString path = QStringLiteral("/api/v1/projects/%1/pages/%2/%3")
                           .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_projectId)),
                                QString::fromUtf8(QUrl::toPercentEncoding(record.value(NAME).toString())),
                                QString::fromUtf8(QUrl::toPercentEncoding(image)));
        if (!folder.isEmpty())
            path += QStringLiteral("?group=") + QString::fromUtf8(QUrl::toPercentEncoding(folder));
        record.insert(QStringLiteral("backgroundImage"), path);
    }
    return record;
}

void ProjectDocument::ensureLoaded(const QString &pageId, Done done)
{
    // Only a stub that is still in the store needs a read. A page whose read failed remains a
    // stub, so another call for it passes this test and asks the server again.
    if (!m_stubs.contains(pageId) || !m_store.page(pageId)) {
        if (done)
            done(m_failedReads.contains(pageId) ? Status::failure(QStringLiteral("Page could not be read"))
                                                : Status());
        return;
    }
    // The entry is created on first use, and its size tells whether a read is under way. Empty
    // callbacks are stored too, because they count as callers.
    auto &waiters = m_reading[pageId];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1)
        return;  // one read per page; later callers share it
    // Folder and name are fixed when the read starts, so the reply is resolved against the place
    // it was read from even if the page has since been moved.
    const QString folder = m_folderOf.value(pageId);
    const QString name = m_serverName.value(pageId);
    m_pages.readPage(m_projectId, name, folder)->then(this, [this, pageId, folder, name](const ApiOutcome &outcome) {
        // Taking the list out before any callback runs means that a callback asking for the page
        // again starts a new read and does not wait on a finished one.
        const std::vector<Done> waiting = m_reading.take(pageId);
        // The page may have been removed during the read, so it is looked up now and not captured.
        BasePage *page = m_store.page(pageId);
        const std::optional<QJsonObject> record = PageService::pageDocument(outcome);
        Status status;
        if (!page) {
            status = Status::failure(QStringLiteral("Page closed while reading"));
        } else if (!record || record->isEmpty()) {
            // Keep the stub, and keep it from being saved over the real page.
            const QString error = outcome.ok ? QStringLiteral("empty page record") : failureText(outcome);
            qWarning().noquote() << "[projectSaveService] Failed to load page data for" << ('"' + name + "\":")
                                 << error;
            m_failedReads.insert(pageId);
            status = Status::failure(error);
            emit pageLoadFailed(pageId, error);
        } else {
            QJsonObject loaded = resolvedRecord(*record, folder);
            // The store and the maps know the page by this id, so it replaces whatever id the
            // record carries.
            loaded.insert(QStringLiteral("id"), pageId);
            page->fromJSON(loaded);
            page->setId(pageId);
            // Undo must not lead back from the loaded content to the empty stub.
            page->historyManager().clearHistory();
            page->clearDirty();
            // From here on the page can be saved, as both dirtyPageIds and runNextSave leave stubs
            // out.
            m_stubs.remove(pageId);
            m_failedReads.remove(pageId);
            emit pageLoaded(pageId);
        }
        // The callbacks run last, when the sets and the page already show the outcome.
        for (const Done &d : waiting)
            if (d)
                d(status);
    });
}

// Acts only if the last read failed; otherwise done is answered without a request. The page is
// still a stub, so ensureLoaded does send the new read.
void ProjectDocument::retryLoad(const QString &pageId, Done done)
{
    if (m_failedReads.remove(pageId)) {
        m_pages.clearCache();  // the failed answer must not be served again
        ensureLoaded(pageId, std::move(done));
    } else if (done)
        done(Status());
}

// A stub is left out even if it is marked dirty: it holds placeholder content, and saving that
// would replace the real page.
QStringList ProjectDocument::dirtyPageIds() const
{
    QStringList ids;
    for (const auto &page : m_store.pages())
        if (page->isDirty() && !m_stubs.contains(page->id()))
            ids << page->id();
    return ids;
}

// Calls are queued in order and not merged, so each one gets its own answer. While a save is
// running, finishSave starts the next.
void ProjectDocument::save(const QStringList &pageIds, Done done)
{
    m_saveQueue.push_back({pageIds, std::move(done)});
    if (!m_saveRunning)
        runNextSave();
}

void ProjectDocument::setStatus(SaveStatus status)
{
    m_status = status;
    emit saveStatusChanged(status);
}

void ProjectDocument::finishSave(const Status &status, const Done &done)
{
    // The error text is set before the status signal goes out, so a listener that reads it finds
    // the text that belongs to the new status.
    m_lastError = status.ok() ? QString() : status.error();
    setStatus(status.ok() ? SaveStatus::Success : SaveStatus::Error);
    // Cleared before the callback, so that a save requested from within done can start at once.
    m_saveRunning = false;
    if (done)
        done(status);
    // done may already have started the next job. Without the second look at the flag, two saves
    // would run side by side.
    if (!m_saveRunning && !m_saveQueue.empty())
        runNextSave();
}

// The queue must not be empty, and both callers make sure of that.
void ProjectDocument::runNextSave()
{
    PendingSave job = std::move(m_saveQueue.front());
    m_saveQueue.pop_front();
    m_saveRunning = true;
    setStatus(SaveStatus::Saving);

    // The records and revisions of this moment; later edits keep their pages dirty.
    struct Batch
    {
        QJsonArray records;
        QList<QPair<QString, quint64>> revisions;
    };
    // One request carries a single group name, so pages are grouped by folder. Two pages in folder
    // A and one outside any folder make two requests.
    QMap<QString, Batch> byFolder;
    for (const QString &id : std::as_const(job.pageIds)) {
        BasePage *page = m_store.page(id);
        // Pages that were removed, are still stubs or could not be read are passed over without an
        // error.
        if (!page || m_stubs.contains(id) || m_failedReads.contains(id))
            continue;
        Batch &batch = byFolder[m_folderOf.value(id)];
        batch.records.append(page->toJSON());
        batch.revisions.append({id, page->changeRevision()});
    }
    // With no request there would be no reply to end the job, and the queue would stand still, so
    // it is finished here.
    if (byFolder.isEmpty()) {
        finishSave(Status(), job.done);
        return;
    }
    struct Progress
    {
        int pending = 0;
        QStringList errors;
    };
    auto progress = std::make_shared<Progress>();
    // The full count is set before the first request goes out, so an early reply cannot end the
    // job while other folders are still unsent.
    progress->pending = int(byFolder.size());
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        PageService::SaveAllOptions options;
        options.groupName = it.key();
        // Copied for the reply, because byFolder is gone by the time it arrives.
        const auto revisions = it.value().revisions;
        m_pages.saveAllPages(m_projectId, it.value().records, options)
            ->then(this, [this, progress, revisions, done = job.done](const ApiOutcome &outcome) {
                if (confirmed(outcome)) {
                    for (const auto &[id, revision] : revisions) {
                        BasePage *page = m_store.page(id);
                        if (!page)
                            continue;
                        // This gives a page created locally its server name, so later renames,
                        // moves and deletions go through the server.
                        m_serverName.insert(id, page->name());
                        // If the page was sent at revision 7 and edited to 8 in the meantime, the
                        // numbers differ and it stays dirty for the next save.
                        if (page->changeRevision() == revision)
                            page->clearDirty();
                    }
                } else {
                    // Folders succeed or fail on their own: an error here does not make pages
                    // saved by another request dirty again.
                    progress->errors << failureText(outcome);
                }
                // The last reply ends the job, whichever folder it belongs to, and reports the
                // collected errors as one text.
                if (--progress->pending == 0)
                    finishSave(progress->errors.isEmpty() ? Status() : Status::failure(progress->errors.join(u"; ")),
                               done);
            });
    }
}

// Names are unique within a folder, not across the project. exceptId leaves out the page being
// renamed or moved, so it does not clash with itself.
bool ProjectDocument::nameTaken(const QString &name, const QString &folder, const QString &exceptId) const
{
    for (const auto &page : m_store.pages())
        if (page->id() != exceptId && page->name() == name && m_folderOf.value(page->id()) == folder)
            return true;
    return false;
}

void ProjectDocument::renamePage(const QString &pageId, const QString &newName, Done done)
{
    BasePage *page = m_store.page(pageId);
    const QString name = newName.trimmed();
    const QString folder = m_folderOf.value(pageId);
    if (!page || name.isEmpty() || nameTaken(name, folder, pageId)) {
        if (done)
            done(Status::failure(!page ? QStringLiteral("Page not found") : QStringLiteral("Name already in use")));
        return;
    }
    // The server does not know this page yet, so a local rename is enough, and the next save sends
    // the new name.
    if (!m_serverName.contains(pageId)) {
        const Status status = m_store.renamePage(pageId, name);
        if (done)
            done(status);
        return;
    }
    // The server is asked first, under the name it knows, so a refusal leaves the local name
    // unchanged.
    m_pages.renamePage(m_projectId, m_serverName.value(pageId), name, folder)
        ->then(this, [this, pageId, name, done](const ApiOutcome &outcome) {
            if (!confirmed(outcome)) {
                if (done)
                    done(Status::failure(failureText(outcome)));
                return;
            }
            m_serverName.insert(pageId, name);
            BasePage *page = m_store.page(pageId);
            // Read before the rename, so that edits made earlier are not mistaken for saved ones:
            // a page that was already dirty stays dirty.
            const bool wasDirty = page && page->isDirty();
            const Status status = m_store.renamePage(pageId, name);
            // The server already holds the new name: renaming alone leaves nothing to save.
            if (page && !wasDirty)
                page->clearDirty();
            if (done)
                done(status);
        });
}

void ProjectDocument::movePageToFolder(const QString &pageId, const QString &folder, Done done)
{
    BasePage *page = m_store.page(pageId);
    if (!page || nameTaken(page->name(), folder, pageId)) {
        if (done)
            done(Status::failure(!page ? QStringLiteral("Page not found") : QStringLiteral("Name already in use")));
        return;
    }
    // For a page that is only local, the new folder decides which request its first save goes
    // into.
    if (!m_serverName.contains(pageId)) {
        m_folderOf.insert(pageId, folder);
        if (done)
            done(Status());
        return;
    }
    // The request names both the old and the new folder. The map changes only on confirmation,
    // since later reads, saves and deletions use it to find the page on the server.
    m_pages.movePage(m_projectId, m_serverName.value(pageId), m_folderOf.value(pageId), folder)
        ->then(this, [this, pageId, folder, done](const ApiOutcome &outcome) {
            if (confirmed(outcome))
                m_folderOf.insert(pageId, folder);
            if (done)
                done(confirmed(outcome) ? Status() : Status::failure(failureText(outcome)));
        });
}

void ProjectDocument::deletePage(const QString &pageId, Done done)
{
    // Shared by both ways of deleting. It holds its own copies of the id and the callback, so it
    // can still run when the reply arrives.
    auto removeLocally = [this, pageId, done] {
        m_store.removePage(pageId);
        m_stubs.remove(pageId);
        m_failedReads.remove(pageId);
        m_folderOf.remove(pageId);
        m_serverName.remove(pageId);
        if (done)
            done(Status());
    };
    if (!m_serverName.contains(pageId)) {
        removeLocally();
        return;
    }
    // The local page is kept until the server confirms, so a refused deletion loses nothing.
    m_pages.deletePage(m_projectId, m_serverName.value(pageId), m_folderOf.value(pageId))
        ->then(this, [removeLocally, done](const ApiOutcome &outcome) {
            if (confirmed(outcome))
                removeLocally();
            else if (done)
                done(Status::failure(failureText(outcome)));
        });
}

void ProjectDocument::addPage(const QString &name, const QString &folder)
{
    // No page is excepted here, so the name is checked against every page in the folder.
    QString unique = withCounterIfTaken(name, [&](const QString &n) { return nameTaken(n, folder, {}); });
    if (BasePage *page = m_store.addPage(unique)) {
        // No server name is entered, which marks the page as local until its first save is
        // confirmed. Marking it dirty makes dirtyPageIds list it, even if it is never edited.
        m_folderOf.insert(page->id(), folder);
        page->markDirty();
    }
}

} // namespace velmora
