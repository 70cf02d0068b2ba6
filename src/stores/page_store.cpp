/*
 * Owns the pages of one window in tab order and keeps the current page, the closed tabs and the
 * folders as ids beside that list. Every page passes through adopt() once when it joins, which
 * connects its dirty signal and event bridge. After construction the current page changes through
 * setCurrentPage(), which also reopens its tab and passes the id to the last-page writer. The list
 * never becomes empty, since removePage() keeps the last page and replacePages() ignores an empty
 * list. Methods that drop pages also clean up the ids kept about them.
 */
#include "stores/page_store.h"

#include "core/base/ids.h"
#include "core/graphics/graphic_clock.h"

#include <algorithm>

namespace velmora {

PageStore::PageStore(EventBus *bus, const GraphicFactory &factory, LastPageWriter lastPageWriter, QObject *parent) :
    QObject(parent),
    m_bus(bus),
    m_bridge(bus ? std::make_unique<PageEventBridge>(*bus) : nullptr),
    m_factory(factory),
    m_lastPageWriter(std::move(lastPageWriter))
{
    std::unique_ptr<BasePage> first = BasePage::createDefaultPage(m_bus, m_factory);
    adopt(*first);
    // Set directly instead of through setCurrentPage(), so creating the default page does not call
    // the last-page writer and leaves a remembered id alone.
    m_currentPageId = first->id();
    m_pages.push_back(std::move(first));
}

PageStore::~PageStore() = default;

void PageStore::adopt(BasePage &page)
{
    connect(&page, &BasePage::dirtyChanged, this, [this] { emit openPagesChanged(); });
    if (m_bridge)
        m_bridge->attach(page);
    // Listeners should use the reference they are given: a page from makePage() is not in m_pages
    // yet, so looking it up by id would fail.
    emit pageAdopted(page);
}

// The id is made unique and the defaults are loaded before adopt(), so neither step reaches the
// store's dirty connection or the bridge. The caller owns the result and must add it to m_pages.
std::unique_ptr<BasePage> PageStore::makePage(const QString &name)
{
    auto page = std::make_unique<BasePage>(m_bus, m_factory);
    page->setId(withCounterIfTaken(page->id(), [this](const QString &id) { return indexOfPage(id) >= 0; }));
    QJsonObject record{{QStringLiteral("name"), name}, {QStringLiteral("backgroundColor"), QStringLiteral("#808080")}};
    page->fromJSON(record);
    adopt(*page);
    return page;
}

BasePage *PageStore::page(const QString &id) const
{
    const int index = indexOfPage(id);
    return index < 0 ? nullptr : m_pages[size_t(index)].get();
}

// Returns -1 for an unknown id, which the other methods use as their existence test.
int PageStore::indexOfPage(const QString &id) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->id() == id)
            return int(i);
    }
    return -1;
}

std::vector<BasePage *> PageStore::openPages() const
{
    std::vector<BasePage *> open;
    for (const auto &p : m_pages) {
        if (!m_closedPageIds.contains(p->id()))
            open.push_back(p.get());
    }
    return open;
}

double PageStore::currentPageScale() const
{
    const BasePage *current = currentPage();
    // Scale is a percentage, so without a current page the factor comes out as 1.0.
    return current ? current->scale() : 100;
}

std::vector<BasePage *> PageStore::getPagesByGroup(const QString &folderId) const
{
    std::vector<BasePage *> result;
    for (const auto &p : m_pages) {
        // A page without a map entry yields a null string, which equals an empty folder id;
        // getUngroupedPages() relies on this.
        if (m_pageGroupMap.value(p->id()) == folderId)
            result.push_back(p.get());
    }
    return result;
}

std::vector<BasePage *> PageStore::getUngroupedPages() const
{
    return getPagesByGroup(QString());
}

// Names are compared within one folder only. Excluding a page's own id lets it keep its present
// name during a rename.
bool PageStore::isPageNameDuplicate(const QString &name, const QString &folderId, const QString &excludePageId) const
{
    const std::vector<BasePage *> siblings = getPagesByGroup(folderId);
    return std::any_of(siblings.begin(), siblings.end(),
                       [&](const BasePage *p) { return p->id() != excludePageId && p->name() == name; });
}

BasePage *PageStore::addPage(const QString &name, const QString &folderId)
{
    // The count is taken before the page is added, so with two pages the default name is "Page3".
    std::unique_ptr<BasePage> created = makePage(name.isEmpty() ? QStringLiteral("Page%1").arg(m_pages.size() + 1)
                                                                : name);
    BasePage *raw = created.get();
    // The page must be in the list before setCurrentPage(), which ignores ids it cannot find.
    m_pages.push_back(std::move(created));
    if (!folderId.isEmpty())
        m_pageGroupMap.insert(raw->id(), folderId);
    emit pagesChanged();
    setCurrentPage(raw->id());
    return raw;
}

BasePage *PageStore::appendPage(std::unique_ptr<BasePage> page)
{
    // Ownership has already passed to the parameter, so a refused page is destroyed on return.
    if (!page || indexOfPage(page->id()) >= 0)
        return nullptr;
    BasePage *raw = page.get();
    m_pages.push_back(std::move(page));
    adopt(*raw);
    emit pagesChanged();
    return raw;
}

bool PageStore::removePage(const QString &id)
{
    const int index = indexOfPage(id);
    if (index < 0 || m_pages.size() <= 1)
        return false;
    // Moves the current page away while both pages are still listed. Removing index 2 selects
    // index 1; removing index 0 selects index 1, which exists because at least two pages remain at
    // this point. A closed neighbour is reopened by this.
    if (m_currentPageId == id)
        setCurrentPage(m_pages[size_t(index > 0 ? index - 1 : 1)]->id());
    // Taken out of the list before dispose(), so lookups no longer find it, yet the object stays
    // alive until this method returns, after both signals.
    std::unique_ptr<BasePage> removed = std::move(m_pages[size_t(index)]);
    m_pages.erase(m_pages.begin() + index);
    removed->dispose();
    m_pageGroupMap.remove(id);
    m_closedPageIds.removeAll(id);
    emit pagesChanged();
    emit openPagesChanged();
    return true;
}

// Copies through the page's JSON record, without its id and template members and with a fresh
// layout id. The copy goes to the end of the list and gets no folder entry, so it starts
// ungrouped.
BasePage *PageStore::copyPage(const QString &id)
{
    const BasePage *source = page(id);
    if (!source)
        return nullptr;
    QJsonObject record = source->toJSON();
    record.remove(QStringLiteral("id"));
    record.remove(QStringLiteral("templateId"));
    record.remove(QStringLiteral("templateMode"));
    record.insert(QStringLiteral("name"), QString(source->name() + QStringLiteral(" Copy")));
    QJsonObject layout = record.value(QStringLiteral("layout")).toObject();
    layout.insert(QStringLiteral("id"), ids::uuidV4());
    record.insert(QStringLiteral("layout"), layout);

    std::unique_ptr<BasePage> copy = makePage(QString());
    const QString newId = copy->id();
    copy->fromJSON(record);
    // Put back after loading, so the copy keeps the free id makePage() chose whatever fromJSON()
    // did to it.
    copy->setId(newId);
    copy->clearDirty();
    BasePage *raw = copy.get();
    m_pages.push_back(std::move(copy));
    emit pagesChanged();
    setCurrentPage(raw->id());
    return raw;
}

Status PageStore::renamePage(const QString &id, const QString &name)
{
    return updatePage(id, {{QStringLiteral("name"), name}});
}

Status PageStore::setPageIcon(const QString &id, const QString &icon)
{
    return updatePage(id, {{QStringLiteral("icon"), icon}});
}

// renamePage() and setPageIcon() also end here. pagesChanged is emitted only when the page
// accepted the members; otherwise its failure status goes back to the caller.
Status PageStore::updatePage(const QString &id, const QJsonObject &members)
{
    BasePage *target = page(id);
    if (!target)
        return Status::failure(QStringLiteral("Page not found with id: %1").arg(id));
    const Status status = target->updatePageProperties(members);
    if (status)
        emit pagesChanged();
    return status;
}

void PageStore::replacePages(std::vector<std::unique_ptr<BasePage>> pages, const QString &currentPageId)
{
    if (pages.empty())
        return;
    for (auto &old : m_pages)
        old->dispose();
    m_pages = std::move(pages);
    for (auto &p : m_pages)
        adopt(*p);
    // These ids belong to the previous pages. A loaded project's folders must therefore be set
    // with setPageGroups() after this call, not before.
    m_closedPageIds.clear();
    m_pageGroupMap.clear();
    emit pagesChanged();
    // Until this line m_currentPageId still holds the previous id, so currentPage() can be null in
    // slots of pagesChanged. An unknown or empty id falls back to the first page.
    setCurrentPage(indexOfPage(currentPageId) >= 0 ? currentPageId : m_pages.front()->id());
}

// newIndex is the page's final position, counted after it was taken out. In A, B, C, D, moving 0
// to 2 gives B, C, A, D, and moving 3 to 1 gives A, D, B, C. Only the owning pointers move, so raw
// page pointers stay valid.
void PageStore::reorderPages(int oldIndex, int newIndex)
{
    const int count = int(m_pages.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count || oldIndex == newIndex)
        return;
    std::unique_ptr<BasePage> moving = std::move(m_pages[size_t(oldIndex)]);
    m_pages.erase(m_pages.begin() + oldIndex);
    m_pages.insert(m_pages.begin() + newIndex, std::move(moving));
    emit pagesChanged();
}

void PageStore::reorderPageInGroup(const QString &pageId, const QString &targetPageId)
{
    // An unknown id becomes -1, which reorderPages() rejects. Folder membership is not touched.
    reorderPages(indexOfPage(pageId), indexOfPage(targetPageId));
}

void PageStore::movePage(const QString &id, const QString &where)
{
    const int index = indexOfPage(id);
    if (index < 0)
        return;
    const int last = int(m_pages.size()) - 1;
    // Starting from the page's own index makes an unknown `where` a no-op, because reorderPages()
    // ignores equal indexes. The same covers "prev" on the first page and "next" on the last.
    int target = index;
    if (where == QStringLiteral("prev"))
        target = std::max(0, index - 1);
    else if (where == QStringLiteral("next"))
        target = std::min(last, index + 1);
    else if (where == QStringLiteral("first"))
        target = 0;
    else if (where == QStringLiteral("last"))
        target = last;
    reorderPages(index, target);
}

QString PageStore::newFolderId() const
{
    return withCounterIfTaken(
        QStringLiteral("group-%1-%2").arg(graphic_clock::nowMs()).arg(ids::randomBase36(6)), [this](const QString &id) {
            return std::any_of(m_pageGroups.begin(), m_pageGroups.end(), [&](const QJsonValue &g) {
                return g.toObject().value(QStringLiteral("id")).toString() == id;
            });
        });
}

QJsonObject PageStore::addPageGroup(const QString &name)
{
    const QJsonObject folder{{QStringLiteral("id"), newFolderId()}, {QStringLiteral("name"), name}};
    m_pageGroups.append(folder);
    emit pageGroupsChanged();
    return folder;
}

void PageStore::removePageGroup(const QString &folderId)
{
    for (int i = 0; i < m_pageGroups.size(); ++i) {
        if (m_pageGroups.at(i).toObject().value(QStringLiteral("id")).toString() == folderId) {
            m_pageGroups.removeAt(i);
            break;
        }
    }
    // The folder's pages stay in the project and become ungrouped. erase() returns the next valid
    // iterator, so the loop advances only when nothing was erased.
    for (auto it = m_pageGroupMap.begin(); it != m_pageGroupMap.end();) {
        if (it.value() == folderId)
            it = m_pageGroupMap.erase(it);
        else
            ++it;
    }
    emit pageGroupsChanged();
}

void PageStore::renamePageGroup(const QString &folderId, const QString &name)
{
    for (int i = 0; i < m_pageGroups.size(); ++i) {
        QJsonObject folder = m_pageGroups.at(i).toObject();
        if (folder.value(QStringLiteral("id")).toString() == folderId) {
            folder.insert(QStringLiteral("name"), name);
            // QJsonArray::at() gives a copy, so the renamed object has to be written back.
            m_pageGroups.replace(i, folder);
            emit pageGroupsChanged();
            return;
        }
    }
}

void PageStore::movePageToGroup(const QString &pageId, const QString &folderId)
{
    if (indexOfPage(pageId) < 0)
        return;
    // Insert overwrites an earlier entry, so a page is in at most one folder.
    m_pageGroupMap.insert(pageId, folderId);
    emit pageGroupsChanged();
}

void PageStore::removePageFromGroup(const QString &pageId)
{
    if (m_pageGroupMap.remove(pageId))
        emit pageGroupsChanged();
}

// Memberships of pages the store does not hold are dropped, so the pages must be loaded first.
void PageStore::setPageGroups(const QJsonArray &folders, const QHash<QString, QString> &membership)
{
    m_pageGroups = folders;
    m_pageGroupMap.clear();
    for (auto it = membership.cbegin(); it != membership.cend(); ++it)
        if (indexOfPage(it.key()) >= 0)
            m_pageGroupMap.insert(it.key(), it.value());
    emit pageGroupsChanged();
}

void PageStore::setCurrentPage(const QString &id)
{
    if (indexOfPage(id) < 0)
        return;
    // The current page must have an open tab, so choosing a closed page reopens it.
    if (m_closedPageIds.removeAll(id) > 0)
        emit openPagesChanged();
    const bool changed = m_currentPageId != id;
    m_currentPageId = id;
    // Runs even when the id is already current; only the signal below depends on a real change.
    if (m_lastPageWriter)
        m_lastPageWriter(id);
    if (changed)
        emit currentPageChanged(id);
}

// Closing hides the tab and keeps the page in the project. It is refused when it would leave no
// open tab.
bool PageStore::closePage(const QString &id)
{
    const std::vector<BasePage *> open = openPages();
    if (m_pages.size() <= 1 || open.size() <= 1 || indexOfPage(id) < 0 || m_closedPageIds.contains(id))
        return false;
    m_closedPageIds << id;
    if (m_currentPageId == id) {
        // The list was taken before closing and still contains this page, hence the check. The
        // first other open tab wins, not the nearest: with A, B, C open, closing current C selects
        // A.
        for (BasePage *p : open) {
            if (p->id() != id) {
                setCurrentPage(p->id());
                break;
            }
        }
    }
    emit openPagesChanged();
    return true;
}

void PageStore::closeOtherPages(const QString &id)
{
    if (indexOfPage(id) < 0)
        return;
    // Rebuilt from scratch, so earlier closed pages are listed once and the kept page is open even
    // if it was closed before.
    m_closedPageIds.clear();
    for (const auto &p : m_pages) {
        if (p->id() != id)
            m_closedPageIds << p->id();
    }
    setCurrentPage(id);
    emit openPagesChanged();
}

// Right means later in tab order. With A, B, C, D and D current, closing right of B closes C and D
// and makes B current.
void PageStore::closeRightPages(const QString &id)
{
    const int index = indexOfPage(id);
    if (index < 0)
        return;
    for (size_t i = size_t(index) + 1; i < m_pages.size(); ++i) {
        if (!m_closedPageIds.contains(m_pages[i]->id()))
            m_closedPageIds << m_pages[i]->id();
    }
    // The current tab may have been among them.
    if (m_closedPageIds.contains(m_currentPageId))
        setCurrentPage(id);
    emit openPagesChanged();
}

// Only brings the tab back; the current page stays the same.
void PageStore::reopenPage(const QString &id)
{
    if (m_closedPageIds.removeAll(id) > 0)
        emit openPagesChanged();
}

// The settings share one signal without a value, so listeners reread the getters. The setters emit
// it even for an unchanged value, so a slot that writes a setting back would call itself again.
void PageStore::toggleAutoFit()
{
    m_enableAutoFit = !m_enableAutoFit;
    emit settingsChanged();
}

void PageStore::setScaleMin(double value)
{
    m_scaleMin = value;
    emit settingsChanged();
}

void PageStore::setScaleMax(double value)
{
    m_scaleMax = value;
    emit settingsChanged();
}

void PageStore::setZoomStep(double value)
{
    m_zoomStep = value;
    emit settingsChanged();
}

void PageStore::setPageMode(const QString &mode)
{
    m_pageMode = mode;
    emit settingsChanged();
}

void PageStore::setShowValueOverlay(bool show)
{
    m_showValueOverlay = show;
    emit settingsChanged();
}

} // namespace velmora
