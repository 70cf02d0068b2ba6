/*
 * Shows the tab model as a Qt tab bar and turns user actions into calls on that model. Each
 * action's answer goes through go(), which navigates unless the path is empty. The model's changed
 * signal then rebuilds the bar, so the bar keeps no tab list of its own.
 */
#include "console/console_tab_bar.h"

#include "console/console_tabs.h"
#include "core/i18n/message_catalog.h"

#include <QMenu>

namespace velmora {

ConsoleTabBar::ConsoleTabBar(ConsoleTabs &tabs, std::function<void(const QString &)> navigate, QWidget *parent) :
    QTabBar(parent),
    m_tabs(tabs),
    m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("consoleTabBar"));
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setTabsClosable(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        // Rebuilding the bar also changes the current index. Without the flag those changes would
        // activate tabs in the model, which would trigger another rebuild. The index is -1 when no
        // tab is left.
        if (!m_syncing && index >= 0)
            go(m_tabs.activate(tabData(index).toString()));
    });
    connect(this, &QTabBar::tabCloseRequested, this,
            [this](int index) { go(m_tabs.close(tabData(index).toString())); });
    connect(this, &QWidget::customContextMenuRequested, this, &ConsoleTabBar::showContextMenu);
    connect(&m_tabs, &ConsoleTabs::changed, this, &ConsoleTabBar::sync);
    sync();
}

void ConsoleTabBar::go(const QString &path)
{
    if (!path.isEmpty() && m_navigate)
        m_navigate(path);
}

// Rebuilds all tabs from the model in its order, so a bar index is also an index into tabs();
// showContextMenu() relies on this.
void ConsoleTabBar::sync()
{
    m_syncing = true;
    while (count() > 0)
        removeTab(0);
    for (const ConsoleTab &tab : m_tabs.tabs()) {
        const int i = addTab(tab.title);
        setTabToolTip(i, tab.title);
        // The path travels with the tab, so handlers can name it to the model without using the
        // index.
        setTabData(i, tab.path);
        // The pinned overview has no close button.
        if (tab.pinned)
            setTabButton(i, QTabBar::RightSide, nullptr);
        if (tab.path == m_tabs.activePath())
            setCurrentIndex(i);
    }
    m_syncing = false;
}

void ConsoleTabBar::showContextMenu(const QPoint &pos)
{
    const int index = tabAt(pos);
    if (index < 0)
        return;
    // The path is copied before the menu opens, because the tabs may change while exec() runs its
    // own event loop.
    const QString path = tabData(index).toString();
    const bool pinned = m_tabs.tabs()[std::size_t(index)].pinned;
    QMenu menu(this);
    QAction *close = menu.addAction(msg(QStringLiteral("system.tabs.close")));
    close->setEnabled(!pinned);
    QAction *right = menu.addAction(msg(QStringLiteral("system.tabs.closeRight")));
    QAction *others = menu.addAction(msg(QStringLiteral("system.tabs.closeOthers")));
    QAction *all = menu.addAction(msg(QStringLiteral("system.tabs.closeAll")));
    // exec() closes on a click outside.
    QAction *chosen = menu.exec(mapToGlobal(pos));
    // exec() answers null when the menu is dismissed, and no branch matches then.
    if (chosen == close)
        go(m_tabs.close(path));
    else if (chosen == right)
        go(m_tabs.closeRight(path));
    else if (chosen == others)
        go(m_tabs.closeOthers(path));
    else if (chosen == all)
        go(m_tabs.closeAll());
}

} // namespace velmora
