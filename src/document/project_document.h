#pragma once

#include "core/base/qt_clock.h"
#include "core/base/result.h"
#include "document/save_status.h"
#include "api/net/api_call.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class BasePage;
class EventBus;
class GraphicFactory;
class LocalStore;
class PageService;
class PageStore;
class SaveServiceManager;

// The project opened in an editor window. For a server project the pages come
// from the project's outline as stubs and are read one by one when first
// shown; saves write pages by name and folder, with preview pictures of the
// current page, one save at a time, and clear the dirty flag only of pages the
// server confirmed and that did not change meanwhile. Without a server project
// (local mode) the whole project document lives in the local store.
class ProjectDocument : public QObject
{
    Q_OBJECT
public:
    using SaveStatus = velmora::SaveStatus;
    using Done = std::function<void(const Status &)>;
    // Paints a whole page (no editor overlays) for the preview pictures.
    using PictureRenderer = std::function<QImage(const BasePage &page)>;

    static constexpr char DOCUMENT_VERSION[] = "1.0";

    // A server project.
    ProjectDocument(PageService &pages, PageStore &store, const QString &projectId, EventBus *bus = nullptr,
                    const GraphicFactory *factory = nullptr, QObject *parent = nullptr);
    // The editor without a server project: the document is kept under "scada-editor-project".
    ProjectDocument(LocalStore &local, PageStore &store, EventBus *bus = nullptr,
                    const GraphicFactory *factory = nullptr, QObject *parent = nullptr);
    ~ProjectDocument() override;

    bool isLocal() const { return m_pages == nullptr; }
    // Empty in local mode.
    const QString &projectId() const { return m_projectId; }

    // Server mode: with a local store, open() honours "scada-last-page-id" and every
    // successful save copies the current page into the preview hand-off.
    void setLocalStore(LocalStore *local);
    // Replaces the default painter of the preview pictures (tests, or a canvas with plug-in painters).
    void setPictureRenderer(PictureRenderer renderer);
    // Dates saves and preview records; the process clock unless set.
    void setClock(const Clock &clock);

    // The project document of this moment (every page of the store in tab order,
    // folders, current page); stubs are written as lazy stubs.
    // Nothing without a current page.
    std::optional<QJsonObject> collectProjectData() const;
    std::optional<qint64> lastSavedTime() const { return m_lastSavedTime; }

    // Server: reads the outline and replaces the store's pages with stubs; the current page is read at once.
    // Local: restores the stored document; without one the store keeps its default page.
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
    // The small preview picture the server's outline named for the page (page lists show it).
    QString previewSmallUrl(const QString &pageId) const { return m_previewSmallUrls.value(pageId); }
    QStringList dirtyPageIds() const;

    // Writes the given pages (server; the current page among them gets its preview
    // pictures) or the whole document (local). Saves queue behind each other.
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
    void saveStatusChanged(velmora::SaveStatus status);

private:
    struct PendingSave
    {
        QStringList pageIds;
        Done done;
    };
    void openLocal(const Done &done);
    void adoptOutline(const QJsonObject &outline, const Done &done);
    // Replaces the store's pages with a project document's and applies the restore rules.
    void restore(const QJsonObject &document);
    void runNextSave();
    void runServerSave(const PendingSave &job);
    void runLocalSave(const PendingSave &job);
    void finishSave(const Status &status, const Done &done);
    void setStatus(SaveStatus status);
    void copyCurrentPageToPreview() const;
    qint64 now() const;
    std::unique_ptr<BasePage> makeStub(const QJsonObject &entry, const QString &folder);
    bool nameTaken(const QString &name, const QString &folder, const QString &exceptId) const;
    QJsonObject resolvedRecord(QJsonObject record, const QString &folder) const;
    void setFolder(const QString &pageId, const QString &folder);

    PageService *m_pages = nullptr; // null in local mode
    PageStore &m_store;
    QString m_projectId;
    EventBus *m_bus;
    const GraphicFactory *m_factory;
    LocalStore *m_local = nullptr;
    std::unique_ptr<SaveServiceManager> m_localSaves;
    PictureRenderer m_renderer;
    const Clock *m_clock = &QtClock::shared();
    QSet<QString> m_stubs;
    QSet<QString> m_failedReads;
    QHash<QString, QString> m_folderOf;   // page id -> folder name ("" = root)
    QHash<QString, QString> m_serverName; // page id -> the name the server stores it under
    QHash<QString, QString> m_previewSmallUrls;
    QHash<QString, std::vector<Done>> m_reading;
    std::deque<PendingSave> m_saveQueue;
    bool m_saveRunning = false;
    SaveStatus m_status = SaveStatus::Idle;
    QString m_lastError;
    std::optional<qint64> m_lastSavedTime;
};

} // namespace velmora
