/*
 * Keeps the pages of the open project in step between a PageSource, which holds the stored copies,
 * and the PageStore the editor shows. open loads the document, restore fills the store, and
 * ensureLoaded swaps an outline for its full page when that page becomes current. save queues a
 * job, runNextSave hands the source a Snapshot, and finishSave publishes the result and starts the
 * next job. Rename, move and delete go to the source first and touch the store only once it
 * reports success. m_stubs and m_failedReads mark the pages whose content is not here, so that
 * requested writes leave them out.
 */
#include "document/project_document.h"

#include "document/page_picture.h"
#include "document/page_source.h"
#include "document/preview_storage.h"
#include "document/project_restore.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "stores/page_store.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>

#include <memory>

namespace velmora {
namespace {

const QString NAME = QStringLiteral("name");

} // namespace

// The document as a save starts; built and used within one PageSource::save call.
class ProjectDocument::Snapshot final : public SaveSnapshot
{
public:
    Snapshot(const ProjectDocument &document, const QStringList &pageIds) : m_document(document), m_pageIds(pageIds) {}

    std::optional<QJsonObject> projectData() const override { return m_document.collectProjectData(); }

    // Lists every page of the store, requested or not, so a source that writes the whole document
    // can confirm each page at the revision it had here.
    std::vector<std::pair<QString, quint64>> revisions() const override
    {
        std::vector<std::pair<QString, quint64>> revisions;
        for (const auto &page : m_document.m_store.pages())
            revisions.emplace_back(page->id(), page->changeRevision());
        return revisions;
    }

    // Ids that are no longer in the store are dropped without an error, as are stubs and pages
    // whose read failed.
    std::vector<PageRecord> requestedPages() const override
    {
        std::vector<PageRecord> pages;
        for (const QString &id : m_pageIds)
            if (const BasePage *page = m_document.m_store.page(id); page && writable(id))
                pages.push_back({id, m_document.m_folderOf.value(id), page->toJSON(), page->changeRevision()});
        return pages;
    }

    // Pictures are made only when the current page is itself among the requested, writable pages.
    // Otherwise the result stays empty and no page is painted.
    PreviewUpload previews() const override
    {
        PreviewUpload previews;
        const BasePage *current = m_document.m_store.currentPage();
        if (!current || !m_pageIds.contains(current->id()) || !writable(current->id()))
            return previews;
        previews.pageId = current->id();
        previews.pageName = current->name().isEmpty() ? QStringLiteral("Page") : current->name();
        const auto &renderer = m_document.m_renderer;
        previews.pictures = PreviewPictures::fromPicture(renderer ? renderer(*current) : renderPagePicture(*current));
        return previews;
    }

private:
    // A stub or a page whose read failed would be written over the real page.
    bool writable(const QString &id) const
    {
        return !m_document.m_stubs.contains(id) && !m_document.m_failedReads.contains(id);
    }

    const ProjectDocument &m_document;
    // Refers to the list inside the running job, so a source must take what it needs before its
    // save call returns.
    const QStringList &m_pageIds;
};

ProjectDocument::ProjectDocument(std::unique_ptr<PageSource> source, PageStore &store, EventBus *bus,
                                 const GraphicFactory &factory, QObject *parent) :
    QObject(parent),
    m_source(std::move(source)),
    m_store(store),
    m_bus(bus),
    m_factory(factory)
{
    // Showing a page is what triggers its read. For a page that is already loaded, ensureLoaded
    // returns at once.
    connect(&m_store, &PageStore::currentPageChanged, this, [this](const QString &id) { ensureLoaded(id); });
}

// Defined here because PageSource is only forward-declared in the header, and the unique_ptr needs
// the full type to delete it.
ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::setLocalStore(LocalStore *local)
{
    m_local = local;
}

void ProjectDocument::setPictureRenderer(PictureRenderer renderer)
{
    m_renderer = std::move(renderer);
}

void ProjectDocument::setClock(const Clock &clock)
{
    // Only the address is kept, so the clock must outlive this document or be replaced first.
    m_clock = &clock;
}

qint64 ProjectDocument::now() const
{
    return m_clock->nowMs();
}

// Records the folder twice: in m_folderOf, which is used to address the source and to check names,
// and as a group in the store, which is what collectProjectData writes. An empty folder means the
// root and takes the page out of its group.
void ProjectDocument::setFolder(const QString &pageId, const QString &folder)
{
    m_folderOf.insert(pageId, folder);
    if (folder.isEmpty()) {
        m_store.removePageFromGroup(pageId);
        return;
    }
    bool known = false;
    for (const QJsonValue &g : m_store.pageGroups())
        known = known || g.toObject().value(u"id").toString() == folder;
    // A folder the store has not seen is added before the page moves into it. Folder "p_Main" gets
    // the id "p_Main" and the shown name "Main".
    if (!known) {
        QJsonArray folders = m_store.pageGroups();
        folders.append(QJsonObject{{QStringLiteral("id"), folder}, {NAME, project_restore::displayFolderName(folder)}});
        // setPageGroups takes the folders and the memberships together, so the present memberships
        // are collected and handed back with the longer list.
        QHash<QString, QString> membership;
        for (const auto &p : m_store.pages())
            if (!m_store.groupOfPage(p->id()).isEmpty())
                membership.insert(p->id(), m_store.groupOfPage(p->id()));
        m_store.setPageGroups(folders, membership);
    }
    m_store.movePageToGroup(pageId, folder);
}

// On a failed load the store is left untouched and opened is not emitted. On success opened comes
// before the current page is necessarily read, while done waits for that read and carries its
// status.
void ProjectDocument::open(Done done)
{
    m_source->load([this, done](const Result<LoadedProject> &loaded) {
        if (!loaded.ok()) {
            if (done)
                done(Status::failure(loaded.error()));
            return;
        }
        restore(loaded.value());
        emit opened();
        ensureLoaded(m_store.currentPageId(), done);
    });
}

void ProjectDocument::restore(const LoadedProject &project)
{
    const QJsonObject &document = project.document;
    std::vector<std::unique_ptr<BasePage>> pages = project_restore::pagesFromDocument(document, m_bus, m_factory);
    // A document that yields no pages changes nothing, so the store keeps the pages it has.
    if (pages.empty())
        return;
    // Stubs and folders are filled in before replacePages, so that a currentPageChanged raised by
    // it finds what ensureLoaded needs to read the right page.
    m_stubs = project.outlinePages;
    m_failedReads.clear();
    m_previewSmallUrls = project.previewSmallUrls;
    m_folderOf.clear();
    const QJsonObject pageGroups = document.value(u"pageGroups").toObject();
    for (auto it = pageGroups.begin(); it != pageGroups.end(); ++it)
        m_folderOf.insert(it.key(), it.value().toString());
    const QString current = project_restore::chooseCurrentPage(pages, document.value(u"currentPageId").toString(),
                                                               m_local);
    m_store.replacePages(std::move(pages), current);
    project_restore::finishRestore(m_store, pageGroups, document.value(u"groupNames").toObject());
}

// Callers that ask while a read is under way join m_reading and get the same status. A failed page
// remains a stub, so a later call for it starts another read.
void ProjectDocument::ensureLoaded(const QString &pageId, Done done)
{
    if (!m_stubs.contains(pageId) || !m_store.page(pageId)) {
        if (done)
            done(m_failedReads.contains(pageId) ? Status::failure(QStringLiteral("Page could not be read")) : Status());
        return;
    }
    auto &waiters = m_reading[pageId];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1)
        return; // one read per page; later callers share it
    m_source->readPage(pageId, m_folderOf.value(pageId), [this, pageId](const Result<QJsonObject> &read) {
        // The waiters are taken out before they are called, so a callback that asks for the same
        // page again starts a new read instead of joining a finished one.
        const std::vector<Done> waiting = m_reading.take(pageId);
        // Looked up again, because the page may have been removed while the read was under way.
        BasePage *page = m_store.page(pageId);
        Status status;
        if (!page) {
            status = Status::failure(QStringLiteral("Page closed while reading"));
        } else if (!read.ok()) {
            // Keep the stub, and keep it from being saved over the real page.
            m_failedReads.insert(pageId);
            status = Status::failure(read.error());
            emit pageLoadFailed(pageId, read.error());
        } else {
            QJsonObject loaded = read.value();
            // The id from the document wins over whatever the record carries, since m_stubs,
            // m_folderOf and the store's lookups go by it.
            loaded.insert(QStringLiteral("id"), pageId);
            page->fromJSON(loaded);
            page->setId(pageId);
            // Filling in the content is not an edit: the user must not be able to undo back to the
            // outline, and the page must not count as unsaved.
            page->historyManager().clearHistory();
            page->clearDirty();
            m_stubs.remove(pageId);
            m_failedReads.remove(pageId);
            emit pageLoaded(pageId);
        }
        for (const Done &d : waiting)
            if (d)
                d(status);
    });
}

// Acts only on a page marked as failed; for others done gets success at once. The page is still a
// stub here, so it stays out of requested writes while the new read runs.
void ProjectDocument::retryLoad(const QString &pageId, Done done)
{
    if (m_failedReads.remove(pageId)) {
        // Comes before the read, so that the source drops what it remembers of earlier reads.
        m_source->forgetReads();
        ensureLoaded(pageId, std::move(done));
    } else if (done)
        done(Status());
}

// A stub is left out even when marked dirty, because its content has not been read yet.
QStringList ProjectDocument::dirtyPageIds() const
{
    QStringList ids;
    for (const auto &page : m_store.pages())
        if (page->isDirty() && !m_stubs.contains(page->id()))
            ids << page->id();
    return ids;
}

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

// The saved time and error text are set before the status signal, so listeners already see the new
// values.
void ProjectDocument::finishSave(const Status &status, const Done &done)
{
    m_lastError = status.ok() ? QString() : status.error();
    if (status.ok()) {
        m_lastSavedTime = now();
        copyCurrentPageToPreview();
    }
    setStatus(status.ok() ? SaveStatus::Success : SaveStatus::Error);
    // Cleared before done runs, so a save requested from done can start at once. One requested by
    // a status listener above still finds the flag set and waits in the queue.
    m_saveRunning = false;
    if (done)
        done(status);
    // Checked again because done may have started a save itself; a second one must not run beside
    // it.
    if (!m_saveRunning && !m_saveQueue.empty())
        runNextSave();
}

void ProjectDocument::copyCurrentPageToPreview() const
{
    const BasePage *page = m_store.currentPage();
    if (!m_local || !page || m_stubs.contains(page->id()))
        return;
    // chooseCurrentPage looks this id up at the next open to return to the same page.
    m_local->setItem(QString::fromLatin1(storage_keys::LAST_PAGE_ID), page->id());
    PreviewStorage(*m_local, nullptr, m_clock).savePreviewData(page->toJSON(), page->name());
}

// Pages come from the store as they are now, unsaved edits included. Stubs are written too, marked
// "_lazy" to show that their record is only an outline.
std::optional<QJsonObject> ProjectDocument::collectProjectData() const
{
    if (!m_store.currentPage())
        return std::nullopt;
    QJsonArray pages;
    for (const auto &page : m_store.pages()) {
        QJsonObject record = page->toJSON();
        if (m_stubs.contains(page->id()))
            record.insert(QStringLiteral("_lazy"), true);
        if (m_previewSmallUrls.contains(page->id()))
            record.insert(QStringLiteral("previewSmallUrl"), m_previewSmallUrls.value(page->id()));
        pages.append(record);
    }
    QJsonObject document{{QStringLiteral("version"), QString::fromLatin1(DOCUMENT_VERSION)},
                         {QStringLiteral("savedAt"), double(now())},
                         {QStringLiteral("currentPageId"), m_store.currentPageId()},
                         {QStringLiteral("pages"), pages}};
    QJsonObject pageGroups, groupNames;
    for (const auto &page : m_store.pages())
        if (const QString folder = m_store.groupOfPage(page->id()); !folder.isEmpty())
            pageGroups.insert(page->id(), folder);
    // Folders are listed by themselves, so one without pages is kept. The names written here are
    // the shown ones, while the ids keep their prefix.
    for (const QJsonValue &folder : m_store.pageGroups())
        groupNames.insert(folder.toObject().value(u"id").toString(), folder.toObject().value(NAME).toString());
    // Both keys are written together or not at all, so a project without folders has neither.
    if (!pageGroups.isEmpty() || !groupNames.isEmpty()) {
        document.insert(QStringLiteral("pageGroups"), pageGroups);
        document.insert(QStringLiteral("groupNames"), groupNames);
    }
    return document;
}

// Must be called with a non-empty queue and no save running.
void ProjectDocument::runNextSave()
{
    PendingSave job = std::move(m_saveQueue.front());
    // The job leaves the queue and the flag is set before the source is called, because the source
    // may answer within that call and finishSave would then look at the queue again.
    m_saveQueue.pop_front();
    m_saveRunning = true;
    setStatus(SaveStatus::Saving);
    // Later edits keep their pages dirty: a page is clean only at the revision the source confirmed.
    m_source->save(Snapshot(*this, job.pageIds), [this, done = job.done](const SaveOutcome &outcome) {
        // If revision 7 was sent and an edit made it 8 meanwhile, the confirmed 7 no longer
        // matches and the page stays dirty for the next save. Confirmed pages are cleared even
        // when others in the same outcome failed.
        for (const auto &[id, revision] : outcome.confirmed)
            if (BasePage *page = m_store.page(id); page && page->changeRevision() == revision)
                page->clearDirty();
        finishSave(outcome.errors.isEmpty() ? Status() : Status::failure(outcome.errors.join(u"; ")), done);
    });
}

// Names are unique per folder, so "Pump" may exist in two folders. The comparison is exact,
// including case, and exceptId keeps a page from clashing with itself.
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
    m_source->renamePage(pageId, folder, name, [this, pageId, name, done](const Result<bool> &renamed) {
        if (!renamed.ok()) {
            if (done)
                done(Status::failure(renamed.error()));
            return;
        }
        // The page may have gone while the source was renaming, so it is looked up afresh. Its
        // dirty state is read before the store's rename, which can change it.
        BasePage *page = m_store.page(pageId);
        const bool wasDirty = page && page->isDirty();
        const Status status = m_store.renamePage(pageId, name);
        // The source already holds the new name: renaming alone leaves nothing to save.
        if (renamed.value() && page && !wasDirty)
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
    // The old folder is read now, since the source needs it to find its copy; setFolder replaces
    // it only after the move succeeded.
    m_source->movePage(pageId, m_folderOf.value(pageId), folder, [this, pageId, folder, done](const Status &moved) {
        if (moved.ok())
            setFolder(pageId, folder);
        if (done)
            done(moved);
    });
}

void ProjectDocument::deletePage(const QString &pageId, Done done)
{
    m_source->removePage(pageId, m_folderOf.value(pageId), [this, pageId, done](const Status &removed) {
        // If the source refuses, the page stays in the store with its stub, failure and folder
        // records intact.
        if (removed.ok()) {
            m_store.removePage(pageId);
            m_stubs.remove(pageId);
            m_failedReads.remove(pageId);
            m_folderOf.remove(pageId);
        }
        if (done)
            done(removed);
    });
}

void ProjectDocument::addPage(const QString &name, const QString &folder)
{
    // The empty exceptId exempts no page, as the new one has no id yet.
    QString unique = withCounterIfTaken(name, [&](const QString &n) { return nameTaken(n, folder, {}); });
    if (BasePage *page = m_store.addPage(unique)) {
        setFolder(page->id(), folder);
        // Marked dirty so that dirtyPageIds picks up the page, which the source does not hold yet.
        page->markDirty();
    }
}

} // namespace velmora
