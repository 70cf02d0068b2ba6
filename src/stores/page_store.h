#pragma once

#include "core/page/base_page.h"
#include "core/page/page_event_bridge.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class EventBus;
class GraphicFactory;

// The open project's pages of one window (store id "page"): tab order, folders,
// the current page, which tabs are open, and the editor's zoom settings.
class PageStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char STORE_ID[] = "page";

    // Remembers the current page id (local-store key "scada-last-page-id").
    using LastPageWriter = std::function<void(const QString &pageId)>;

    PageStore(EventBus *bus, const GraphicFactory &factory, LastPageWriter lastPageWriter = {},
              QObject *parent = nullptr);
    ~PageStore() override;

    // State.
    const std::vector<std::unique_ptr<BasePage>> &pages() const { return m_pages; }
    QString currentPageId() const { return m_currentPageId; }
    QStringList closedPageIds() const { return m_closedPageIds; }
    QJsonArray pageGroups() const { return m_pageGroups; }
    QString groupOfPage(const QString &pageId) const { return m_pageGroupMap.value(pageId); }
    bool enableAutoFit() const { return m_enableAutoFit; }
    double scaleMin() const { return m_scaleMin; }
    double scaleMax() const { return m_scaleMax; }
    double zoomStep() const { return m_zoomStep; }
    QString pageMode() const { return m_pageMode; }
    bool showValueOverlay() const { return m_showValueOverlay; }

    // Derived values.
    BasePage *currentPage() const { return page(m_currentPageId); }
    BasePage *page(const QString &id) const;
    int indexOfPage(const QString &id) const;
    std::vector<BasePage *> openPages() const;
    double currentPageScale() const;
    // Where the pages' changes become editor bus events; null without a bus.
    PageEventBridge *eventBridge() const { return m_bridge.get(); }
    double currentPageScaleFactor() const { return currentPageScale() / 100.0; }
    std::vector<BasePage *> getPagesByGroup(const QString &folderId) const;
    std::vector<BasePage *> getUngroupedPages() const;
    bool isPageNameDuplicate(const QString &name, const QString &folderId = {},
                             const QString &excludePageId = {}) const;

    // Pages.
    BasePage *addPage(const QString &name = {}, const QString &folderId = {});
    // Appends a page made elsewhere (the preview's pages read on demand); the current page stays.
    BasePage *appendPage(std::unique_ptr<BasePage> page);
    bool removePage(const QString &id);
    BasePage *copyPage(const QString &id);
    Status renamePage(const QString &id, const QString &name);
    Status setPageIcon(const QString &id, const QString &icon);
    Status updatePage(const QString &id, const QJsonObject &members);
    // Replaces the pages with a loaded project's; the first page becomes current.
    void replacePages(std::vector<std::unique_ptr<BasePage>> pages, const QString &currentPageId = {});
    void reorderPages(int oldIndex, int newIndex);
    void reorderPageInGroup(const QString &pageId, const QString &targetPageId);
    void movePage(const QString &id, const QString &where);

    // Folders.
    QJsonObject addPageGroup(const QString &name);
    void removePageGroup(const QString &folderId);
    void renamePageGroup(const QString &folderId, const QString &name);
    void movePageToGroup(const QString &pageId, const QString &folderId);
    void removePageFromGroup(const QString &pageId);
    // A loaded project's folders ({id, name}) and memberships, folder ids kept as stored.
    void setPageGroups(const QJsonArray &folders, const QHash<QString, QString> &membership);

    // Tabs.
    void setCurrentPage(const QString &id);
    bool closePage(const QString &id);
    void closeOtherPages(const QString &id);
    void closeRightPages(const QString &id);
    void reopenPage(const QString &id);

    // Settings.
    void toggleAutoFit();
    void setScaleMin(double value);
    void setScaleMax(double value);
    void setZoomStep(double value);
    void setPageMode(const QString &mode);
    void setShowValueOverlay(bool show);

signals:
    // A page joined the store (made, added or loaded).
    void pageAdopted(BasePage &page);
    void pagesChanged();
    void currentPageChanged(const QString &pageId);
    // Tab markers follow the pages' dirty flags.
    void openPagesChanged();
    void pageGroupsChanged();
    void settingsChanged();

private:
    std::unique_ptr<BasePage> makePage(const QString &name);
    void adopt(BasePage &page);
    QString newFolderId() const;

    EventBus *m_bus;
    std::unique_ptr<PageEventBridge> m_bridge; // none without a bus
    const GraphicFactory &m_factory;
    LastPageWriter m_lastPageWriter;
    std::vector<std::unique_ptr<BasePage>> m_pages;
    QString m_currentPageId;
    QStringList m_closedPageIds;
    QJsonArray m_pageGroups;
    QHash<QString, QString> m_pageGroupMap;
    bool m_enableAutoFit = true;
    double m_scaleMin = 20;
    double m_scaleMax = 300;
    double m_zoomStep = 1.05;
    QString m_pageMode = QStringLiteral("edit");
    bool m_showValueOverlay = false;
};

} // namespace velmora
