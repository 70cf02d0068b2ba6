/*
 * Declares a widget that redraws its whole tree from stored state and reports clicks through a
 * signal, without navigating itself. The owner answers entryClicked by changing the route and then
 * calls setCurrentPath() to mark the active entry.
 */
#pragma once

#include "console/menu_tree.h"

#include <QSet>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace velmora {

// The collapsible side bar listing the console menu.
class SideMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int EXPANDED_WIDTH = 200;
    static constexpr int COLLAPSED_WIDTH = 56;

    explicit SideMenu(QWidget *parent = nullptr);

    void setMenu(const MenuTree &menu);
    void setCurrentPath(const QString &path);
    void setCollapsed(bool collapsed);
    bool collapsed() const { return m_collapsed; }
    // Answers from the remembered ids, so a group still counts as expanded while the bar is
    // collapsed and shows no children.
    bool isExpanded(const QString &id) const { return m_expanded.contains(id); }
    void retranslate();

signals:
    void entryClicked(const QString &fullPath);

private:
    void rebuild();
    void addItems(QTreeWidgetItem *parent, const MenuTree &items);
    void markActive(QTreeWidgetItem *item);

    QTreeWidget *m_tree;
    QToolButton *m_toggle;
    MenuTree m_menu;
    QString m_currentPath;
    QSet<QString> m_expanded; // ids of opened groups; later route changes only add
    bool m_collapsed = false;
};

} // namespace velmora
