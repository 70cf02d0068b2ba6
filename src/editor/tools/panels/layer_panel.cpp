/*
 * Connects the layer tree to the page: user input becomes LayerManager actions, and page changes
 * flow back into the tree's model. Clicks, drops, keys and menu items go through act(), which runs
 * the action and then completes a rebuild the action asked for. In the other direction follow()
 * picks the cheapest update for a change, from nothing at all to a full refresh(). Rows are
 * addressed by id, since a rebuild makes model indexes stale. Search text, collapsed groups and
 * the pending-refresh flag live in the panel and outlast a rebuild.
 */
#include "editor/tools/panels/layer_panel.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "editor/tools/panels/layer_tree_model.h"
#include "stores/page_edit_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

// A tree whose drops restack graphics through the panel instead of moving rows.
class LayerTree : public QTreeView
{
public:
    explicit LayerTree(LayerPanel *panel) : QTreeView(panel), m_panel(panel)
    {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    // Reports the drop as two row ids and never calls the base class, which would hand the drop to
    // the model. Only the first dragged row counts, and a drop on blank space does nothing.
    void dropEvent(QDropEvent *event) override
    {
        const QModelIndexList dragged = selectionModel()->selectedRows();
        const QModelIndex target = indexAt(event->position().toPoint());
        // A drag that ends as a move makes the view remove the source rows afterwards. Ignoring
        // the action keeps them, and the page's own change events bring the new order.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!dragged.isEmpty() && target.isValid())
            m_panel->dropRow(dragged.first().data(LayerTreeModel::IdRole).toString(),
                             target.data(LayerTreeModel::IdRole).toString());
    }

private:
    LayerPanel *m_panel;
};

LayerPanel::LayerPanel(TypeDisplayName displayName, QWidget *parent, Translate translate, Prompt prompt) :
    QWidget(parent),
    m_displayName(std::move(displayName)),
    m_translate(orFallback(std::move(translate))),
    m_prompt(orInputDialog(std::move(prompt), this))
{
    // The layout must exist before the two build functions, because they append to layout(). Their
    // order is also the order on screen: header, selection bar, search and the rest.
    auto *layout = new QVBoxLayout(this);
    buildHeader();
    buildSelectionBar();
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(text("layerPanel.searchPlaceholder", "Search layers..."));
    m_selectAll = new QCheckBox(text("layerPanel.selectAll", "Select All"), this);
    m_model = new LayerTreeModel(m_translate, this);
    m_tree = new LayerTree(this);
    // Rows of one height let the view place thousands of rows without measuring them.
    m_tree->setUniformRowHeights(true);
    // The model comes before the header settings, as a header has no sections to configure until
    // the model supplies columns.
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // The name column takes the spare width. Without this the last button column would be
    // stretched too.
    m_tree->header()->setStretchLastSection(false);
    // Lets the button columns be narrower than the style's own minimum section size.
    m_tree->header()->setMinimumSectionSize(0);
    m_tree->header()->setSectionResizeMode(LayerTreeModel::NameColumn, QHeaderView::Stretch);
    for (int column = LayerTreeModel::LockColumn; column < LayerTreeModel::ColumnCount; ++column) {
        m_tree->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_tree->header()->resizeSection(column, BUTTON_COLUMN_WIDTH);
    }
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_search);
    layout->addWidget(m_selectAll);
    layout->addWidget(m_tree);
    layout->addWidget(m_empty);
    connect(m_search, &QLineEdit::textChanged, this, &LayerPanel::setSearch);
    // Uses clicked rather than toggled, since updateSelectAll() sets the box from code and that
    // must not select anything. The ids are those of the listed rows, so an active search limits
    // what is selected.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) {
        act([&](LayerManager &layers) { layers.setAllSelected(m_model->graphicIds(), checked); });
    });
    connect(m_model, &LayerTreeModel::checkRequested, this, [this](const QString &id, bool checked) {
        m_checkHandled = true;
        act([&](LayerManager &layers) { layers.setRowChecked(id, checked); });
    });
    connect(m_tree, &QTreeView::clicked, this, &LayerPanel::rowClicked);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &LayerPanel::showRowMenu);
    // Only collapsed ids are remembered, so a group that has not been seen before starts out
    // expanded.
    connect(m_tree, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_collapsed.insert(index.data(LayerTreeModel::IdRole).toString()); });
    connect(m_tree, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { m_collapsed.remove(index.data(LayerTreeModel::IdRole).toString()); });
    refresh();
}

LayerPanel::~LayerPanel() = default;

QTreeView *LayerPanel::tree() const
{
    return m_tree;
}

QString LayerPanel::text(const char *key, const char *fallback) const
{
    return m_translate(QLatin1String(key), QString::fromUtf8(fallback));
}

BasePage *LayerPanel::page() const
{
    return m_edit ? &m_edit->page() : nullptr;
}

// Drops the old page's subscriptions before switching, so its events can't reach the new state.
// Collapsed groups are forgotten, while the search text stays and applies to the new page. The
// final refresh also replaces the model's lookup, which holds a pointer to the old page. Pass null
// before the edit state is destroyed.
void LayerPanel::setPage(PageEditState *edit)
{
    m_subscriptions.clear();
    m_pageConnections.clear();
    m_edit = edit;
    m_layers = edit ? std::make_unique<LayerManager>(*edit, m_displayName) : nullptr;
    m_collapsed.clear();
    subscribe();
    refresh();
}

void LayerPanel::subscribe()
{
    if (!page())
        return;
    m_pageConnections = {
        connect(page(), &BasePage::changed, this, &LayerPanel::follow),
        connect(m_edit, &PageEditState::selectionChanged, this, &LayerPanel::selectionChanged),
    };
    if (EventBus *bus = page()->eventBus())
        m_subscriptions.emplace_back(*bus, Events::PAGE_SWITCHED, [this](const QVariant &) { scheduleRefresh(); });
}

void LayerPanel::follow(const PageChange &change)
{
    using Kind = PageChange::Kind;
    // The rows show names, depth, groups, visibility and locks, and a thumbnail
    // of the graphic's shape: not positions.
    if (change.isLiveOnly() || change.kind == Kind::PageProperties || change.kind == Kind::Guides)
        return;
    const bool graphicsOnly = change.kind == Kind::GraphicsChanged || change.kind == Kind::GraphicsTransformed
                              || change.kind == Kind::GroupTransformed;
    constexpr PageChange::Flags rowFlags = PageChange::Geometry | PageChange::Style | PageChange::Content
                                           | PageChange::VisibilityLock;
    // A new name may take a graphic into or out of the search's list.
    const bool listMayChange = !m_query.isEmpty() && change.flags.testFlag(PageChange::Content);
    // Rebuilds whenever a row update can't be trusted to cover the change: another kind of change,
    // no ids, no flags, a flag outside rowFlags, or new content during a search. What remains may
    // still need no work: without Size, Content or VisibilityLock nothing below runs.
    if (!graphicsOnly || change.graphicIds.isEmpty() || !change.flags || (change.flags & ~rowFlags) || listMayChange) {
        scheduleRefresh();
        return;
    }
    if (change.flags.testFlag(PageChange::Size))
        m_model->updateThumbnails(change.graphicIds);
    // updateGraphics() fails if an id has no row or its graphic can't be found, and then the rows
    // are built again.
    if ((change.flags & (PageChange::Content | PageChange::VisibilityLock))
        && !m_model->updateGraphics(change.graphicIds))
        scheduleRefresh();
}

QSet<QString> LayerPanel::selectedIds() const
{
    const QStringList ids = m_edit ? m_edit->selectedGraphicIds() : QStringList();
    return QSet<QString>(ids.begin(), ids.end());
}

// The model takes the selection first, because the Select All box is computed from it.
void LayerPanel::selectionChanged()
{
    m_model->setSelected(selectedIds());
    updateSelectAll();
    updateSelectionBar();
}

void LayerPanel::scheduleRefresh()
{
    // One rebuild for a burst of events (a batch of a thousand changes).
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The flag is checked again when the timer fires: a direct refresh() in between has cleared
    // it, and the rows need no second build. The panel as context drops the call if the panel is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void LayerPanel::setSearch(const QString &query)
{
    m_query = query;
    refresh();
}

// Does nothing without a page. Changes the page reports while the action runs pass through
// follow() before the check below, so a caller finds the tree up to date on return.
void LayerPanel::act(const LayerAction &action)
{
    if (!m_layers)
        return;
    action(*m_layers);
    // Row updates are already shown; a new set of rows is built now, not later.
    if (m_refreshPending)
        refresh();
}

void LayerPanel::refresh()
{
    // Cleared up front, which turns a timer that is still waiting into a no-op.
    m_refreshPending = false;
    std::vector<LayerRow> rows = m_layers ? m_layers->rows(m_query) : std::vector<LayerRow>{};
    const BasePage *shown = page();
    m_model->setRows(
        std::move(rows), selectedIds(),
        [shown](const QString &id) { return shown ? shown->findGraphicById(id) : nullptr; }, m_displayName);
    // Resetting the model makes the view forget which rows were open, so the state is put back
    // from m_collapsed.
    restoreExpansion({});
    // Group columns and the tree's indentation only where there are groups: the side panel is narrow.
    const bool anyGroup = m_model->anyGroup();
    m_tree->setRootIsDecorated(anyGroup);
    m_tree->setColumnHidden(LayerTreeModel::RenameColumn, !anyGroup);
    m_tree->setColumnHidden(LayerTreeModel::DeleteColumn, !anyGroup);
    // Counts the page's graphics, not the rows that match the search.
    const int count = page() ? int(page()->graphics().size()) : 0;
    m_title->setText(QStringLiteral("%1 (%2)").arg(text("layerPanel.title", "Layers")).arg(count));
    m_empty->setText(m_query.isEmpty() ? text("layerPanel.noLayers", "No Layers")
                                       : text("layerPanel.noResults", "No matching layers found"));
    m_empty->setVisible(m_model->isEmpty());
    m_tree->setVisible(!m_model->isEmpty());
    updateSelectAll();
    updateSelectionBar();
}

// Walks the tree depth first and opens each parent row unless its id is in m_collapsed. A page
// without groups returns at once, which spares a walk over its flat list. The signals sent by
// setExpanded() leave m_collapsed as it was.
void LayerPanel::restoreExpansion(const QModelIndex &parent)
{
    if (!m_model->anyGroup())
        return;
    for (int row = 0, rows = m_model->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (m_model->rowCount(index) == 0)
            continue;
        m_tree->setExpanded(index, !m_collapsed.contains(index.data(LayerTreeModel::IdRole).toString()));
        restoreExpansion(index);
    }
}

void LayerPanel::updateSelectAll()
{
    m_selectAll->setChecked(m_model->allSelected());
}

QModelIndex LayerPanel::rowIndex(const QString &id, int column) const
{
    return m_model->indexOf(id, column);
}

void LayerPanel::rowClicked(const QModelIndex &index)
{
    // Reading the flag also resets it, so just the one click that follows a check box toggle is
    // swallowed.
    if (std::exchange(m_checkHandled, false))
        return;
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    activateRow(index.data(LayerTreeModel::IdRole).toString(), index.column(),
                modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier));
}

// Lock and visibility work on both kinds of row. On a group, the rename and delete columns prompt
// and dissolve, and a click elsewhere opens or closes it. On a graphic, any other column selects.
// A non-null m_layers means m_edit is set, so page() can be dereferenced here.
void LayerPanel::activateRow(const QString &id, int column, bool toggle)
{
    if (!m_layers)
        return;
    if (page()->groupManager().isGroup(id)) {
        switch (column) {
        case LayerTreeModel::LockColumn:
            act([&](LayerManager &layers) { layers.toggleGroupLocked(id); });
            break;
        case LayerTreeModel::VisibleColumn:
            act([&](LayerManager &layers) { layers.toggleGroupVisible(id); });
            break;
        case LayerTreeModel::RenameColumn:
            promptRenameGroup(id);
            break;
        case LayerTreeModel::DeleteColumn:
            act([&](LayerManager &layers) { layers.dissolveGroup(id); });
            break;
        default:
            if (const QModelIndex index = rowIndex(id); index.isValid())
                m_tree->setExpanded(index, !m_tree->isExpanded(index));
        }
        return;
    }
    switch (column) {
    case LayerTreeModel::LockColumn:
        act([&](LayerManager &layers) { layers.toggleLocked(id); });
        break;
    case LayerTreeModel::VisibleColumn:
        act([&](LayerManager &layers) { layers.toggleVisible(id); });
        break;
    default:
        act([&](LayerManager &layers) { layers.clickRow(id, toggle); });
    }
}

void LayerPanel::dropRow(const QString &draggedId, const QString &targetId)
{
    act([&](LayerManager &layers) { layers.dropOnto(draggedId, targetId); });
}

bool LayerPanel::deleteKeyPressed(const QKeyEvent &event)
{
    const bool deleteKey = event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace;
    if (!deleteKey || !m_edit || m_edit->selectedGraphicId().isEmpty())
        return false;
    // Held as a copy, since removing the graphic moves the selection on to the next one.
    const QString id = m_edit->selectedGraphicId();
    act([&](LayerManager &layers) { layers.removeAndSelectNext(id); });
    return true;
}

// Text fields, lists and dialogs keep their own Delete and Backspace: only the
// tree and the panel itself remove graphics.
void LayerPanel::keyPressEvent(QKeyEvent *event)
{
    if (!deleteKeyPressed(*event))
        QWidget::keyPressEvent(event);
}

// Sees the tree's key presses before the tree does. Returning true consumes a handled Delete, and
// other keys go on to the tree as usual.
bool LayerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress)
        return deleteKeyPressed(*static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
