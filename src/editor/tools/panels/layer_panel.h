#pragma once

#include "core/base/connection_group.h"
#include "core/graphics/event_bus.h"
#include "editor/tools/layers/layer_manager.h"
#include "editor/tools/panels/panel_support.h"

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
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class BasePage;
class PageEditState;
class LayerTree;

// The page's graphics and groups as a tree over a LayerManager: search,
// select, row buttons (lock, visibility; rename and dissolve on groups), a
// context menu per graphic, toolbar and multi-selection actions, and rows
// dragged onto rows to restack. The panel changes nothing itself.
class LayerPanel : public QWidget
{
    Q_OBJECT
public:
    enum Column { NameColumn, LockColumn, VisibleColumn, RenameColumn, DeleteColumn, ColumnCount };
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
    // A click on a row's column, as the tree delivers it.
    void activateRow(const QString &id, int column, bool toggle = false);
    QTreeWidgetItem *rowItem(const QString &id) const;
    QTreeWidget *tree() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildSelectionBar();
    void subscribe();
    void scheduleRefresh();
    QString text(const char *key, const char *fallback) const;
    void addRows(const std::vector<LayerRow> &rows, QTreeWidgetItem *parent);
    void addGroupRow(const LayerRow &row, QTreeWidgetItem *item);
    void addGraphicRow(const LayerRow &row, QTreeWidgetItem *item);
    void itemClicked(QTreeWidgetItem *item, int column);
    void showRowMenu(const QPoint &pos);
    void promptRename(const QString &graphicId);
    void promptRenameGroup(const QString &groupId);
    void updateSelectionBar();
    // Delete or Backspace on the tree: removes the primary graphic. False when not handled.
    bool deleteKeyPressed(const QKeyEvent &event);
    using LayerAction = std::function<void(LayerManager &)>;
    // Runs an action on the manager, then shows its result.
    void act(const LayerAction &action);
    QToolButton *actionButton(const QString &symbol, const QString &tooltip, QBoxLayout *row,
                              const LayerAction &action);

    PageEditState *m_edit = nullptr;
    BasePage *m_page = nullptr;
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
    LayerTree *m_tree;
    QLabel *m_empty;
    bool m_refreshing = false;
    bool m_refreshPending = false;
};

} // namespace velmora
