#pragma once

#include "core/base/result.h"
#include "server/net/api_call.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>

namespace velmora {

class BasePage;
class EventBus;
class GraphicFactory;
class PageService;
class PageStore;

// One server project opened in an editor window: the pages come from the
// project's outline as stubs and are read one by one when first shown; saves
// write pages by name and folder, one save at a time, and clear the dirty flag
// only of pages the server confirmed and that did not change meanwhile.
class ProjectDocument : public QObject
{
    Q_OBJECT
public:
    enum class SaveStatus { Idle, Saving, Success, Error };
    using Done = std::function<void(const Status &)>;

    ProjectDocument(PageService &pages, PageStore &store, const QString &projectId, EventBus *bus = nullptr,
                    const GraphicFactory *factory = nullptr, QObject *parent = nullptr);

    const QString &projectId() const { return m_projectId; }

    // Reads the outline and replaces the store's pages with stubs; the first page is read at once.
    void open(Done done = {});
    // Reads a stub page from the server (no-op for a loaded page).
    void ensureLoaded(const QString &pageId, Done done = {});
    // Reads a page again after a failed read.
    void retryLoad(const QString &pageId, Done done = {});
    // A new page, its name made unique in the folder; it is written at the next save.
    void addPage(const QString &name, const QString &folder = {});

    bool isLazy(const QString &pageId) const { return m_stubs.contains(pageId); }
    // A page whose read failed: shown read-only, never written.
    bool isReadOnly(const QString &pageId) const { return m_failedReads.contains(pageId); }
    QString folderOf(const QString &pageId) const { return m_folderOf.value(pageId); }
    QStringList dirtyPageIds() const;

    // Writes the given pages (default: every dirty loaded page). Saves queue behind each other.
    void save(const QStringList &pageIds = {}, Done done = {});
    void saveAll(Done done = {}) { save(dirtyPageIds(), std::move(done)); }
    // Renames on the server first (no copy under the old name stays), then in the store.
    void renamePage(const QString &pageId, const QString &newName, Done done = {});
    // Moves a page to another folder on the server, then in the document ("" is the root).
    void movePageToFolder(const QString &pageId, const QString &folder, Done done = {});
    // Deletes a page on the server (when it exists there) and from the store.
    void deletePage(const QString &pageId, Done done = {});

    SaveStatus saveStatus() const { return m_status; }
    QString lastError() const { return m_lastError; }
    bool isSaving() const { return m_saveRunning; }

    // Server-side names of pages already stored (so a new page is created rather than renamed).
    bool isOnServer(const QString &pageId) const { return m_serverName.contains(pageId); }

signals:
    void opened();
    void pageLoaded(const QString &pageId);
    void pageLoadFailed(const QString &pageId, const QString &error);
    void saveStatusChanged(velmora::ProjectDocument::SaveStatus status);

private:
    struct PendingSave
    {
        QStringList pageIds;
        Done done;
    };
    void runNextSave();
    void finishSave(const Status &status, const Done &done);
    void setStatus(SaveStatus status);
    std::unique_ptr<BasePage> makeStub(const QJsonObject &entry, const QString &folder);
    bool nameTaken(const QString &name, const QString &folder, const QString &exceptId) const;
    QJsonObject resolvedRecord(QJsonObject record, const QString &folder) const;

    PageService &m_pages;
    PageStore &m_store;
    QString m_projectId;
    EventBus *m_bus;
    const GraphicFactory *m_factory;
    QSet<QString> m_stubs;
    QSet<QString> m_failedReads;
    QHash<QString, QString> m_folderOf;    // page id -> folder name ("" = root)
    QHash<QString, QString> m_serverName;  // page id -> the name the server stores it under
    QHash<QString, std::vector<Done>> m_reading;
    std::deque<PendingSave> m_saveQueue;
    bool m_saveRunning = false;
    SaveStatus m_status = SaveStatus::Idle;
    QString m_lastError;
};

} // namespace velmora
