/*
 * Draws a menu model as a tree and turns clicks into path signals. The setters store one piece of
 * state each and end, directly or through retranslate(), in rebuild(), which drops the rows and
 * creates them again from m_menu; a tree item pointer is therefore stale after any of these calls.
 * What must outlive a rebuild is kept outside the tree: the opened group ids, the current path and
 * the collapsed flag.
 */
#include "console/side_menu.h"

#include "core/i18n/message_catalog.h"

#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

enum Role { PathRole = Qt::UserRole, IdRole, KeyRole, LeafRole };

} // namespace

SideMenu::SideMenu(QWidget *parent) : QWidget(parent), m_tree(new QTreeWidget(this)), m_toggle(new QToolButton(this))
{
    setObjectName(QStringLiteral("consoleSideMenu"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(14);
    m_tree->setFrameShape(QFrame::NoFrame);
    // The click handler below already toggles groups, so the built-in double-click expansion would
    // toggle them a second time.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_tree, 1);
    m_toggle->setObjectName(QStringLiteral("sideMenuToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setMinimumHeight(36);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_toggle);
    setFixedWidth(EXPANDED_WIDTH);

    connect(m_toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    // In the wide bar a click on a group only opens or closes it and emits nothing; a click on an
    // entry without children emits its path.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() > 0 && !m_collapsed) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        // A collapsed group opens its first entry.
        QTreeWidgetItem *target = item->childCount() > 0 ? item->child(0) : item;
        emit entryClicked(target->data(0, PathRole).toString());
    });
    // These two record what the user opens and closes, so the next rebuild can restore it by id.
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { m_expanded.insert(item->data(0, IdRole).toString()); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { m_expanded.remove(item->data(0, IdRole).toString()); });
    retranslate();
}

void SideMenu::setMenu(const MenuTree &menu)
{
    m_menu = menu;
    rebuild();
}

// The parent groups are looked up in the menu held at this moment and setMenu() does not repeat
// the lookup, so set the menu first if the groups around the path are to open.
void SideMenu::setCurrentPath(const QString &path)
{
    m_currentPath = path;
    for (const QString &id : menu_tree::parentsOfActive(m_menu, path))
        m_expanded.insert(id);
    rebuild();
}

// Goes through retranslate() instead of rebuild() because the arrow and tip of the toggle button
// depend on the state too.
void SideMenu::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    setFixedWidth(collapsed ? COLLAPSED_WIDTH : EXPANDED_WIDTH);
    retranslate();
}

// The widget does not listen for language changes itself; its owner has to call this.
void SideMenu::retranslate()
{
    m_toggle->setText(m_collapsed ? QStringLiteral("»") : QStringLiteral("«"));
    m_toggle->setToolTip(
        msg(m_collapsed ? QStringLiteral("system.layout.expand") : QStringLiteral("system.layout.collapse")));
    rebuild();
}

// A null parent makes top-level rows. The method calls itself for children only in the wide bar,
// so a collapsed bar holds a single level.
void SideMenu::addItems(QTreeWidgetItem *parent, const MenuTree &items)
{
    for (const MenuItem &entry : items) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        const QString label = msg(entry.labelKey);
        // Collapsed, the bar shows each group's first letter with the full label as tip.
        item->setText(0, m_collapsed ? label.left(1).toUpper() : label);
        item->setToolTip(0, label);
        item->setData(0, PathRole, entry.fullPath());
        item->setData(0, IdRole, entry.id);
        item->setSizeHint(0, QSize(0, 36));
        if (m_collapsed)
            item->setTextAlignment(0, Qt::AlignCenter);
        if (menu_tree::isActive(entry, m_currentPath))
            markActive(item);
        if (!m_collapsed && !entry.children.empty()) {
            addItems(item, entry.children);
            item->setExpanded(m_expanded.contains(entry.id));
        }
    }
}

void SideMenu::markActive(QTreeWidgetItem *item)
{
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, palette().brush(QPalette::Highlight));
    if (item->childCount() == 0)
        m_tree->setCurrentItem(item);
}

void SideMenu::rebuild()
{
    // Without the blocker, setExpanded() in addItems() would fire itemExpanded and write to
    // m_expanded while it is being read for the refill.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_tree->setRootIsDecorated(!m_collapsed);
    addItems(nullptr, m_menu);
}

} // namespace velmora
