#pragma once

#include "core/base/qt_clock.h"
#include "core/base/result.h"
#include "document/save_status.h"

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
class PageSource;
class PageStore;
struct LoadedProject;

// The project opened in an editor window; its pages come from a page source
// (a server project or the local one). Pages that open as outlines are read
// one by one when first shown. Saves run one at a time and clear the dirty
// flag only of pages the source confirmed and that did not change meanwhile.
class ProjectDocument : public QObject
{
    Q_OBJECT
public:
    using SaveStatus = velmora::SaveStatus;
    using Done = std::function<void(const Status &)>;
    // Paints a whole page (no editor overlays) for the preview pictures.
    using PictureRenderer = std::function<QImage(const BasePage &page)>;

    static constexpr char DOCUMENT_VERSION[] = "1.0";

    ProjectDocument(std::unique_ptr<PageSource> source, PageStore &store, EventBus *bus, const GraphicFactory &factory,
                    QObject *parent = nullptr);
    ~ProjectDocument() override;

    // With a local store, open() honours "scada-last-page-id" and every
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

    // Replaces the store's pages with the source's and reads the current page at once;
    // without a stored project the store keeps its default page.
    void open(Done done = {});
    // Reads a stub page from the source (no-op for a loaded page).
    void ensureLoaded(const QString &pageId, Done done = {});
    // Reads a page again after a failed read.
    void retryLoad(const QString &pageId, Done done = {});
    // A new page, its name made unique in the folder; it is written at the next save.
    void addPage(const QString &name, const QString &folder = {});

    bool isLazy(const QString &pageId) const { return m_stubs.contains(pageId); }
    // A page whose read failed: shown read-only, never written.
    bool isReadOnly(const QString &pageId) const { return m_failedReads.contains(pageId); }
    QString folderOf(const QString &pageId) const { return m_folderOf.value(pageId); }
    // The small preview picture the source named for the page (page lists show it).
    QString previewSmallUrl(const QString &pageId) const { return m_previewSmallUrls.value(pageId); }
    QStringList dirtyPageIds() const;

    // Writes the given pages as the source writes them (the server: these pages, the current
    // one among them with its preview pictures; the local project: the whole document).
    // Saves queue behind each other.
    void save(const QStringList &pageIds = {}, Done done = {});
    void saveAll(Done done = {}) { save(dirtyPageIds(), std::move(done)); }
    // Renames the source's copy first (no copy under the old name stays), then in the store.
    void renamePage(const QString &pageId, const QString &newName, Done done = {});
    // Moves the source's copy to another folder first, then in the document ("" is the root).
    void movePageToFolder(const QString &pageId, const QString &folder, Done done = {});
    // Deletes the source's copy (when it holds one), then the page in the store.
    void deletePage(const QString &pageId, Done done = {});

    SaveStatus saveStatus() const { return m_status; }
    QString lastError() const { return m_lastError; }
    bool isSaving() const { return m_saveRunning; }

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
    class Snapshot;

    // Replaces the store's pages with the source's and applies the restore rules.
    void restore(const LoadedProject &project);
    void runNextSave();
    void finishSave(const Status &status, const Done &done);
    void setStatus(SaveStatus status);
    void copyCurrentPageToPreview() const;
    qint64 now() const;
    bool nameTaken(const QString &name, const QString &folder, const QString &exceptId) const;
    void setFolder(const QString &pageId, const QString &folder);

    std::unique_ptr<PageSource> m_source;
    PageStore &m_store;
    EventBus *m_bus;
    const GraphicFactory &m_factory;
    LocalStore *m_local = nullptr;
    PictureRenderer m_renderer;
    const Clock *m_clock = &QtClock::shared();
    QSet<QString> m_stubs;
    QSet<QString> m_failedReads;
    QHash<QString, QString> m_folderOf; // page id -> folder name ("" = root)
    QHash<QString, QString> m_previewSmallUrls;
    QHash<QString, std::vector<Done>> m_reading;
    std::deque<PendingSave> m_saveQueue;
    bool m_saveRunning = false;
    SaveStatus m_status = SaveStatus::Idle;
    QString m_lastError;
    std::optional<qint64> m_lastSavedTime;
};

} // namespace velmora
