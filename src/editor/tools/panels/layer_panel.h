#pragma once

#include "core/base/connection_group.h"
#include "core/graphics/event_bus.h"
#include "editor/tools/layers/layer_manager.h"
#include "editor/tools/panels/panel_support.h"

#include <QModelIndex>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class QTreeView;

namespace velmora {

class BasePage;
class PageEditState;
class LayerTree;
class LayerTreeModel;
struct PageChange;

// The page's graphics and groups as a tree over a LayerManager: search,
// select, row buttons (lock, visibility; rename and dissolve on groups), a
// context menu per graphic, toolbar and multi-selection actions, and rows
// dragged onto rows to restack. The panel changes nothing itself. It follows
// the page's typed changes: a selection or a change of some graphics updates
// their rows only; new, removed, restacked or regrouped graphics rebuild the
// rows once the event loop runs.
class LayerPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BUTTON_COLUMN_WIDTH = 26;

    explicit LayerPanel(TypeDisplayName displayName = {}, QWidget *parent = nullptr, Translate translate = {},
                        Prompt prompt = {});
    ~LayerPanel() override;

    void setPage(PageEditState *edit);
    LayerManager *layers() const { return m_layers.get(); }
    // Rebuilds the tree now (page events ask for it once the event loop runs).
    void refresh();
    void setSearch(const QString &query);
    // What a drop of `draggedId` on `targetId` does.
    void dropRow(const QString &draggedId, const QString &targetId);
    // The context menu of a graphic row (shown at the pointer on a right click).
    std::unique_ptr<QMenu> createRowMenu(const QString &graphicId);
    // A click on a row's column (LayerTreeModel::Column), as the tree delivers it.
    void activateRow(const QString &id, int column, bool toggle = false);
    // The row's cell in `column`; invalid when the tree has no row for `id`.
    QModelIndex rowIndex(const QString &id, int column = 0) const;
    QTreeView *tree() const;
    LayerTreeModel *model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BasePage *page() const;
    void buildHeader();
    void buildSelectionBar();
    void subscribe();
    void scheduleRefresh();
    void follow(const PageChange &change);
    void selectionChanged();
    QSet<QString> selectedIds() const;
    QString text(const char *key, const char *fallback) const;
    void restoreExpansion(const QModelIndex &parent);
    void rowClicked(const QModelIndex &index);
    void showRowMenu(const QPoint &pos);
    void promptRename(const QString &graphicId);
    void promptRenameGroup(const QString &groupId);
    void updateSelectionBar();
    void updateSelectAll();
    // Delete or Backspace on the tree: removes the primary graphic. False when not handled.
    bool deleteKeyPressed(const QKeyEvent &event);
    using LayerAction = std::function<void(LayerManager &)>;
    // Runs an action on the manager, then shows its result.
    void act(const LayerAction &action);
    QToolButton *actionButton(const QString &symbol, const QString &tooltip, QBoxLayout *row,
                              const LayerAction &action);

    PageEditState *m_edit = nullptr;
    std::unique_ptr<LayerManager> m_layers;
    std::vector<EventSubscription> m_subscriptions;
    ConnectionGroup m_pageConnections;
    TypeDisplayName m_displayName;
    Translate m_translate;
    Prompt m_prompt;
    QString m_query;
    QSet<QString> m_collapsed; // view state: never saved with the page
    QLabel *m_title;
    QToolButton *m_deleteSelected;
    QWidget *m_selectionBar;
    QLabel *m_selectionCount;
    QLineEdit *m_search;
    QCheckBox *m_selectAll;
    LayerTreeModel *m_model;
    LayerTree *m_tree;
    QLabel *m_empty;
    bool m_refreshPending = false;
    bool m_checkHandled = false; // the click that toggled a check box is not also a row click
};

} // namespace velmora
