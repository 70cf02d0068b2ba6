#pragma once

#include "editor/tools/panels/layer_rows.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class BasePage;
class LayerTree;

// The page's graphics and groups as a tree: search, select, lock, hide and
// drag rows to restack. Every change goes through the page's operations.
class LayerPanel : public QWidget
{
    Q_OBJECT
public:
    enum Column { NameColumn, LockColumn, VisibleColumn };

    explicit LayerPanel(TypeDisplayName displayName = {}, QWidget *parent = nullptr);

    void setPage(BasePage *page);
    // Rebuilds the tree (called on the page's graphic and group events).
    void refresh();
    void setSearch(const QString &query);
    // What a drop of `draggedId` on `targetId` does.
    void dropRow(const QString &draggedId, const QString &targetId);
    QTreeWidget *tree() const;

private:
    void addRows(const std::vector<LayerRow> &rows, QTreeWidgetItem *parent);
    void itemClicked(QTreeWidgetItem *item, int column);
    void selectAllToggled(bool checked);
    QStringList listedGraphicIds() const;

    BasePage *m_page = nullptr;
    TypeDisplayName m_displayName;
    QString m_query;
    QLabel *m_title;
    QLineEdit *m_search;
    QCheckBox *m_selectAll;
    LayerTree *m_tree;
    QLabel *m_empty;
    bool m_refreshing = false;
};

} // namespace velmora
