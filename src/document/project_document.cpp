#include "document/project_document.h"

#include "document/page_background.h"
#include "document/preview_storage.h"
#include "document/project_restore.h"
#include "document/project_save_job.h"
#include "document/save_service_manager.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "api/net/reply_envelope.h"
#include "api/rest/page_service.h"
#include "stores/page_store.h"

#include <QDebug>
#include <QJsonArray>

#include <memory>

namespace velmora {
namespace {

const QString NAME = QStringLiteral("name");

} // namespace

ProjectDocument::ProjectDocument(PageService &pages, PageStore &store, const QString &projectId, EventBus *bus,
                                 const GraphicFactory *factory, QObject *parent) :
    QObject(parent),
    m_pages(&pages),
    m_store(store),
    m_projectId(projectId),
    m_bus(bus),
    m_factory(factory)
{
    connect(&m_store, &PageStore::currentPageChanged, this, [this](const QString &id) { ensureLoaded(id); });
}

ProjectDocument::ProjectDocument(LocalStore &local, PageStore &store, EventBus *bus, const GraphicFactory *factory,
                                 QObject *parent) :
    QObject(parent),
    m_store(store),
    m_bus(bus),
    m_factory(factory),
    m_local(&local),
    m_localSaves(std::make_unique<SaveServiceManager>(local))
{
    m_localSaves->init({});
}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::setLocalStore(LocalStore *local)
{
    if (!isLocal())
        m_local = local;
}

void ProjectDocument::setPictureRenderer(PictureRenderer renderer)
{
    m_renderer = std::move(renderer);
}

void ProjectDocument::setClock(const Clock &clock)
{
    m_clock = &clock;
}

qint64 ProjectDocument::now() const
{
    return m_clock->nowMs();
}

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
    if (!known) {
        QJsonArray folders = m_store.pageGroups();
        folders.append(QJsonObject{{QStringLiteral("id"), folder}, {NAME, project_restore::displayFolderName(folder)}});
        QHash<QString, QString> membership;
        for (const auto &p : m_store.pages())
            if (!m_store.groupOfPage(p->id()).isEmpty())
                membership.insert(p->id(), m_store.groupOfPage(p->id()));
        m_store.setPageGroups(folders, membership);
    }
    m_store.movePageToGroup(pageId, folder);
}

std::unique_ptr<BasePage> ProjectDocument::makeStub(const QJsonObject &entry, const QString &folder)
{
    auto page = std::make_unique<BasePage>(m_bus, *m_factory);
    const QString name = entry.value(NAME).toString();
    const QString id = entry.value(u"id").toString(name);
    QJsonObject record{{NAME, name},
                       {QStringLiteral("width"), entry.value(u"width").toDouble(BasePage::DEFAULT_PAGE_WIDTH)},
                       {QStringLiteral("height"), entry.value(u"height").toDouble(BasePage::DEFAULT_PAGE_HEIGHT)},
                       {QStringLiteral("backgroundColor"),
                        entry.value(u"backgroundColor").toString(QStringLiteral("#1e1e2e"))},
                       {QStringLiteral("scale"), BasePage::DEFAULT_SCALE}};
    if (entry.value(u"backgroundImage").isString())
        record.insert(QStringLiteral("backgroundImage"),
                      page_background::resourcePath(entry.value(u"backgroundImage").toString(), m_projectId, name,
                                                    folder));
    if (entry.value(u"previewSmallUrl").isString())
        m_previewSmallUrls.insert(id, entry.value(u"previewSmallUrl").toString());
    page->fromJSON(record);
    page->setId(id);
    page->clearDirty();
    m_stubs.insert(id);
    m_serverName.insert(id, name);
    return page;
}

void ProjectDocument::open(Done done)
{
    if (isLocal()) {
        openLocal(done);
        return;
    }
    m_pages->getProjectOutline(m_projectId)->then(this, [this, done](const ApiOutcome &outcome) {
        if (!serverConfirmed(outcome)) {
            qWarning().noquote() << "[projectSaveService] load failed:" << serverFailureText(outcome);
            if (done)
                done(Status::failure(serverFailureText(outcome)));
            return;
        }
        adoptOutline(envelopeData(outcome.response.body).toObject(), done);
    });
}

void ProjectDocument::adoptOutline(const QJsonObject &outline, const Done &done)
{
    std::vector<std::unique_ptr<BasePage>> stubs;
    QHash<QString, QString> folderOf;
    m_stubs.clear();
    m_failedReads.clear();
    m_serverName.clear();
    m_previewSmallUrls.clear();
    for (const QJsonValue &entry : outline.value(u"rootPages").toArray())
        stubs.push_back(makeStub(entry.toObject(), {}));
    QJsonObject groupNames;
    for (const QJsonValue &group : outline.value(u"groups").toArray()) {
        const QString folder = group.toObject().value(NAME).toString();
        groupNames.insert(folder, folder); // a server folder's id is its name
        for (const QJsonValue &entry : group.toObject().value(u"pages").toArray()) {
            stubs.push_back(makeStub(entry.toObject(), folder));
            folderOf.insert(stubs.back()->id(), folder);
        }
    }
    if (stubs.empty()) {
        if (done)
            done(Status::failure(QStringLiteral("The project has no pages")));
        return;
    }
    const QString current = project_restore::chooseCurrentPage(stubs, stubs.front()->id(), m_local);
    m_folderOf = folderOf;
    m_store.replacePages(std::move(stubs), current);
    QJsonObject pageGroups;
    for (auto it = folderOf.cbegin(); it != folderOf.cend(); ++it)
        pageGroups.insert(it.key(), it.value());
    project_restore::finishRestore(m_store, pageGroups, groupNames);
    emit opened();
    ensureLoaded(m_store.currentPageId(), done);
}

void ProjectDocument::openLocal(const Done &done)
{
    const Result<std::optional<QJsonObject>> loaded = m_localSaves->load();
    if (!loaded.ok()) {
        // Keep the unreadable text where a save cannot overwrite it.
        const QString key = QString::fromLatin1(storage_keys::EDITOR_PROJECT);
        if (const std::optional<QString> text = m_local->getItem(key))
            m_local->setItem(key + QStringLiteral("-unreadable"), *text);
        qWarning().noquote() << "[projectSaveService] load failed:" << loaded.error();
        if (done)
            done(Status::failure(loaded.error()));
        return;
    }
    if (loaded.value())
        restore(*loaded.value());
    emit opened();
    if (done)
        done(Status());
}

void ProjectDocument::restore(const QJsonObject &document)
{
    std::vector<std::unique_ptr<BasePage>> pages = project_restore::pagesFromDocument(document, m_bus, *m_factory);
    if (pages.empty())
        return;
    m_stubs.clear();
    m_failedReads.clear();
    m_folderOf.clear();
    const QJsonObject pageGroups = document.value(u"pageGroups").toObject();
    for (auto it = pageGroups.begin(); it != pageGroups.end(); ++it)
        m_folderOf.insert(it.key(), it.value().toString());
    const QString current = project_restore::chooseCurrentPage(pages, document.value(u"currentPageId").toString(),
                                                               m_local);
    m_store.replacePages(std::move(pages), current);
    project_restore::finishRestore(m_store, pageGroups, document.value(u"groupNames").toObject());
}

QJsonObject ProjectDocument::resolvedRecord(QJsonObject record, const QString &folder) const
{
    const QString image = record.value(u"backgroundImage").toString();
    if (page_background::isRelativeFileName(image))
        record.insert(QStringLiteral("backgroundImage"),
                      page_background::resourcePath(image, m_projectId, record.value(NAME).toString(), folder));
    return record;
}

void ProjectDocument::ensureLoaded(const QString &pageId, Done done)
{
    if (isLocal() || !m_stubs.contains(pageId) || !m_store.page(pageId)) {
        if (done)
            done(m_failedReads.contains(pageId) ? Status::failure(QStringLiteral("Page could not be read")) : Status());
        return;
    }
    auto &waiters = m_reading[pageId];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1)
        return; // one read per page; later callers share it
    const QString folder = m_folderOf.value(pageId);
    const QString name = m_serverName.value(pageId);
    m_pages->readPage(m_projectId, name, folder)->then(this, [this, pageId, folder, name](const ApiOutcome &outcome) {
        const std::vector<Done> waiting = m_reading.take(pageId);
        BasePage *page = m_store.page(pageId);
        const std::optional<QJsonObject> record = PageService::pageDocument(outcome);
        Status status;
        if (!page) {
            status = Status::failure(QStringLiteral("Page closed while reading"));
        } else if (!record || record->isEmpty()) {
            // Keep the stub, and keep it from being saved over the real page.
            const QString error = outcome.ok ? QStringLiteral("empty page record") : serverFailureText(outcome);
            qWarning().noquote() << "[projectSaveService] Failed to load page data for" << ('"' + name + "\":")
                                 << error;
            m_failedReads.insert(pageId);
            status = Status::failure(error);
            emit pageLoadFailed(pageId, error);
        } else {
            QJsonObject loaded = resolvedRecord(*record, folder);
            loaded.insert(QStringLiteral("id"), pageId);
            page->fromJSON(loaded);
            page->setId(pageId);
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

void ProjectDocument::retryLoad(const QString &pageId, Done done)
{
    if (m_failedReads.remove(pageId)) {
        m_pages->clearCache(); // the failed answer must not be served again
        ensureLoaded(pageId, std::move(done));
    } else if (done)
        done(Status());
}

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

void ProjectDocument::finishSave(const Status &status, const Done &done)
{
    m_lastError = status.ok() ? QString() : status.error();
    if (status.ok()) {
        m_lastSavedTime = now();
        copyCurrentPageToPreview();
    }
    setStatus(status.ok() ? SaveStatus::Success : SaveStatus::Error);
    m_saveRunning = false;
    if (done)
        done(status);
    if (!m_saveRunning && !m_saveQueue.empty())
        runNextSave();
}

void ProjectDocument::copyCurrentPageToPreview() const
{
    const BasePage *page = m_store.currentPage();
    if (!m_local || !page || m_stubs.contains(page->id()))
        return;
    m_local->setItem(QString::fromLatin1(storage_keys::LAST_PAGE_ID), page->id());
    PreviewStorage(*m_local, nullptr, m_clock).savePreviewData(page->toJSON(), page->name());
}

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
    for (const QJsonValue &folder : m_store.pageGroups())
        groupNames.insert(folder.toObject().value(u"id").toString(), folder.toObject().value(NAME).toString());
    if (!pageGroups.isEmpty() || !groupNames.isEmpty()) {
        document.insert(QStringLiteral("pageGroups"), pageGroups);
        document.insert(QStringLiteral("groupNames"), groupNames);
    }
    return document;
}

void ProjectDocument::runNextSave()
{
    PendingSave job = std::move(m_saveQueue.front());
    m_saveQueue.pop_front();
    m_saveRunning = true;
    setStatus(SaveStatus::Saving);
    if (isLocal())
        runLocalSave(job);
    else
        runServerSave(job);
}

void ProjectDocument::runLocalSave(const PendingSave &job)
{
    const std::optional<QJsonObject> document = collectProjectData();
    std::vector<std::pair<BasePage *, quint64>> revisions;
    for (const auto &page : m_store.pages())
        revisions.emplace_back(page.get(), page->changeRevision());
    const Status saved = document ? m_localSaves->save(*document)
                                  : Status::failure(QStringLiteral("Please select a page first"));
    if (saved.ok())
        for (const auto &[page, revision] : revisions)
            if (page->changeRevision() == revision)
                page->clearDirty();
    finishSave(saved, job.done);
}

void ProjectDocument::runServerSave(const PendingSave &job)
{
    // The records and revisions of this moment; later edits keep their pages dirty.
    QMap<QString, FolderBatch> byFolder;
    for (const QString &id : std::as_const(job.pageIds)) {
        BasePage *page = m_store.page(id);
        if (!page || m_stubs.contains(id) || m_failedReads.contains(id))
            continue;
        FolderBatch &batch = byFolder[m_folderOf.value(id)];
        batch.folder = m_folderOf.value(id);
        batch.pages.push_back({id, m_serverName.value(id), page->toJSON(), page->changeRevision()});
    }
    PreviewUpload previews;
    const BasePage *current = m_store.currentPage();
    if (current && job.pageIds.contains(current->id()) && !m_stubs.contains(current->id())
        && !m_failedReads.contains(current->id())) {
        previews.pageId = current->id();
        previews.pageName = current->name().isEmpty() ? QStringLiteral("Page") : current->name();
        previews.pictures = PreviewPictures::fromPicture(m_renderer ? m_renderer(*current)
                                                                    : renderPagePicture(*current));
    }
    std::vector<FolderBatch> batches;
    for (auto it = byFolder.begin(); it != byFolder.end(); ++it)
        batches.push_back(std::move(it.value()));
    ProjectSaveJob::run(*m_pages, this, m_projectId, std::move(batches), std::move(previews),
                        [this, done = job.done](const SaveJobOutcome &outcome) {
                            for (const auto &[id, revision] : outcome.confirmed) {
                                BasePage *page = m_store.page(id);
                                if (!page)
                                    continue;
                                m_serverName.insert(id, page->name());
                                if (page->changeRevision() == revision)
                                    page->clearDirty();
                            }
                            finishSave(outcome.errors.isEmpty() ? Status()
                                                                : Status::failure(outcome.errors.join(u"; ")),
                                       done);
                        });
}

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
    if (!m_serverName.contains(pageId)) {
        const Status status = m_store.renamePage(pageId, name);
        if (done)
            done(status);
        return;
    }
    m_pages->renamePage(m_projectId, m_serverName.value(pageId), name, folder)
        ->then(this, [this, pageId, name, done](const ApiOutcome &outcome) {
            if (!serverConfirmed(outcome)) {
                if (done)
                    done(Status::failure(serverFailureText(outcome)));
                return;
            }
            m_serverName.insert(pageId, name);
            BasePage *page = m_store.page(pageId);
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
    if (!m_serverName.contains(pageId)) {
        setFolder(pageId, folder);
        if (done)
            done(Status());
        return;
    }
    m_pages->movePage(m_projectId, m_serverName.value(pageId), m_folderOf.value(pageId), folder)
        ->then(this, [this, pageId, folder, done](const ApiOutcome &outcome) {
            if (serverConfirmed(outcome))
                setFolder(pageId, folder);
            if (done)
                done(serverConfirmed(outcome) ? Status() : Status::failure(serverFailureText(outcome)));
        });
}

void ProjectDocument::deletePage(const QString &pageId, Done done)
{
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
    m_pages->deletePage(m_projectId, m_serverName.value(pageId), m_folderOf.value(pageId))
        ->then(this, [removeLocally, done](const ApiOutcome &outcome) {
            if (serverConfirmed(outcome))
                removeLocally();
            else if (done)
                done(Status::failure(serverFailureText(outcome)));
        });
}

void ProjectDocument::addPage(const QString &name, const QString &folder)
{
    QString unique = withCounterIfTaken(name, [&](const QString &n) { return nameTaken(n, folder, {}); });
    if (BasePage *page = m_store.addPage(unique)) {
        setFolder(page->id(), folder);
        page->markDirty();
    }
}

} // namespace velmora
