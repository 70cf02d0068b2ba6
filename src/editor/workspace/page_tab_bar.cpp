#include "editor/workspace/page_tab_bar.h"

#include "core/page/base_page.h"
#include "stores/page_store.h"

#include <QContextMenuEvent>
#include <QWheelEvent>

namespace velmora {

PageTabBar::PageTabBar(PageStore &store, QWidget *parent)
    : QTabBar(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("pageTabBar"));
    setMovable(true);
    setTabsClosable(true);
    setUsesScrollButtons(true);
    setExpanding(false);
    setDocumentMode(true);
    connect(&store, &PageStore::pagesChanged, this, &PageTabBar::refresh);
    connect(&store, &PageStore::openPagesChanged, this, &PageTabBar::refresh);
    connect(&store, &PageStore::currentPageChanged, this, &PageTabBar::refresh);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0)
            m_store.setCurrentPage(pageIdAt(index));
    });
    connect(this, &QTabBar::tabCloseRequested, this, [this](int index) { emit closeRequested(pageIdAt(index)); });
    connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
        // The tab now sits next to `neighbour`; give the page the neighbour's place in the store.
        const QString moved = pageIdAt(to);
        const QString neighbour = pageIdAt(to < from ? to + 1 : to - 1);
        m_refreshing = true;
        m_store.reorderPages(m_store.indexOfPage(moved), m_store.indexOfPage(neighbour));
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
    while (count() > int(open.size()))
        removeTab(count() - 1);
    for (int i = 0; i < int(open.size()); ++i) {
        const QString label = open[size_t(i)]->isDirty() ? open[size_t(i)]->name() + QStringLiteral(" ●")
                                                         : open[size_t(i)]->name();
        if (i >= count())
            addTab(label);
        setTabText(i, label);
        setTabData(i, open[size_t(i)]->id());
        setTabToolTip(i, open[size_t(i)]->name());
    }
    setCurrentIndex(indexOfPage(m_store.currentPageId()));
    m_refreshing = false;
}

void PageTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = tabAt(event->pos());
    if (index >= 0)
        emit contextMenuRequested(pageIdAt(index), event->globalPos());
}

void PageTabBar::wheelEvent(QWheelEvent *event)
{
    // The wheel walks through the tabs instead of being lost on a crowded bar.
    const int step = event->angleDelta().y() > 0 ? -1 : 1;
    const int next = currentIndex() + step;
    if (next >= 0 && next < count())
        setCurrentIndex(next);
    event->accept();
}

} // namespace velmora
