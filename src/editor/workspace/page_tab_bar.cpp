/*
 * Mirrors the store's open pages as tabs and turns mouse input into signals that carry page ids.
 * Store and locale changes lead to refresh(), which rewrites the tabs in place; the id kept in a
 * tab's data links an index to its page. m_refreshing, shared by refresh() and the tabMoved
 * handler, holds back a nested refresh.
 */
#include "editor/workspace/page_tab_bar.h"

#include "core/page/base_page.h"
#include "editor/workspace/page_tab_actions.h"
#include "stores/page_store.h"
#include "theme/emoji_icon.h"
#include "core/i18n/message_catalog.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace velmora {

PageTabBar::PageTabBar(PageStore &store, QWidget *parent) : QTabBar(parent), m_store(store)
{
    setObjectName(QStringLiteral("pageTabBar"));
    setMovable(true);
    setTabsClosable(true);
    // The strip around the bar scrolls by pixels; the bar shows every tab.
    setUsesScrollButtons(false);
    setExpanding(false);
    setDocumentMode(true);
    setElideMode(Qt::ElideNone);
    connect(&store, &PageStore::pagesChanged, this, &PageTabBar::refresh);
    connect(&store, &PageStore::openPagesChanged, this, &PageTabBar::refresh);
    connect(&store, &PageStore::currentPageChanged, this, &PageTabBar::refresh);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &PageTabBar::refresh);
    connect(this, &QTabBar::tabCloseRequested, this, [this](int index) { emit closeRequested(pageIdAt(index)); });
    connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
        // The dragged tab now sits where its neighbour was; the page takes that page's place.
        const QString moved = pageIdAt(to);
        // Moving from 3 to 1 pushes the page that was at 1 to 2 (to + 1); moving from 1 to 3
        // leaves the page that was at 3 at 2 (to - 1).
        const QString neighbour = pageIdAt(to < from ? to + 1 : to - 1);
        // The bar already shows the new order, so store signals raised by the reorder must not
        // rewrite the tabs in mid-drag.
        m_refreshing = true;
        emit reorderRequested(moved, neighbour);
        m_refreshing = false;
    });
    refresh();
}

QString PageTabBar::pageIdAt(int index) const
{
    return tabData(index).toString();
}

int PageTabBar::indexOfPage(const QString &pageId) const
{
    for (int i = 0; i < count(); ++i)
        if (pageIdAt(i) == pageId)
            return i;
    return -1;
}

void PageTabBar::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const std::vector<BasePage *> open = m_store.openPages();
    // Surplus tabs go from the end, whichever page closed: with A, B, C and B closed, the third
    // tab goes and the second is rewritten as C.
    while (count() > int(open.size()))
        removeTab(count() - 1);
    const QString marker = msg(QStringLiteral("pageTabs.dirtyMarker"));
    for (int i = 0; i < int(open.size()); ++i) {
        const BasePage &page = *open[size_t(i)];
        // The page's emoji as a picture: shaping colour emoji text for every tab is slow.
        QString label = page.name();
        if (page.isDirty())
            label += u' ' + marker;
        if (i >= count())
            addTab(label);
        setTabText(i, label);
        setTabIcon(i, emojiIcon(PageTabActions::iconOf(page)));
        setTabData(i, page.id());
        setTabToolTip(i, page.name());
        if (QWidget *close = tabButton(i, QTabBar::RightSide))
            close->setToolTip(msg(QStringLiteral("pageTabs.closePage")));
    }
    // A current page that has no tab gives -1, which QTabBar ignores.
    setCurrentIndex(indexOfPage(m_store.currentPageId()));
    m_refreshing = false;
    emit refreshed();
}

void PageTabBar::mousePressEvent(QMouseEvent *event)
{
    const int index = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && pageIdAt(index) != m_store.currentPageId()) {
        // The slot runs inside the emit, so the store's current page below is already the outcome
        // of the owner's question.
        emit switchRequested(pageIdAt(index));
        // Stayed on the current page: the press must not select the tab.
        if (pageIdAt(index) != m_store.currentPageId()) {
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
}

void PageTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = tabAt(event->pos());
    if (index >= 0)
        emit contextMenuRequested(pageIdAt(index), event->globalPos());
}

} // namespace velmora
