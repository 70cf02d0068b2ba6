#include "editor/tools/panels/layer_panel.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "theme/emoji_icon.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {
constexpr int kIdRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
} // namespace

// A tree whose drops restack graphics through the panel instead of moving items.
class LayerTree : public QTreeWidget
{
public:
    explicit LayerTree(LayerPanel *panel) : QTreeWidget(panel), m_panel(panel)
    {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void dropEvent(QDropEvent *event) override
    {
        const QList<QTreeWidgetItem *> dragged = selectedItems();
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!dragged.isEmpty() && target)
            m_panel->dropRow(dragged.first()->data(0, kIdRole).toString(), target->data(0, kIdRole).toString());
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
    auto *layout = new QVBoxLayout(this);
    buildHeader();
    buildSelectionBar();
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(text("layerPanel.searchPlaceholder", "Search layers..."));
    m_selectAll = new QCheckBox(text("layerPanel.selectAll", "Select All"), this);
    m_tree = new LayerTree(this);
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setMinimumSectionSize(0);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Button columns have a fixed width: measuring every row's contents is slow on big pages.
    for (int column = LockColumn; column < ColumnCount; ++column) {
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
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) {
        act([&](LayerManager &layers) { layers.setAllSelected(layers.listedGraphicIds(m_query), checked); });
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, &LayerPanel::itemClicked);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &LayerPanel::showRowMenu);
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { m_collapsed.insert(item->data(0, kIdRole).toString()); });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { m_collapsed.remove(item->data(0, kIdRole).toString()); });
    refresh();
}

LayerPanel::~LayerPanel() = default;

QTreeWidget *LayerPanel::tree() const
{
    return m_tree;
}

QString LayerPanel::text(const char *key, const char *fallback) const
{
    return m_translate(QLatin1String(key), QString::fromUtf8(fallback));
}

void LayerPanel::setPage(PageEditState *edit)
{
    m_subscriptions.clear();
    m_pageConnections.clear();
    m_edit = edit;
    m_page = edit ? &edit->page() : nullptr;
    m_layers = edit ? std::make_unique<LayerManager>(*edit, m_displayName) : nullptr;
    m_collapsed.clear();
    subscribe();
    refresh();
}

void LayerPanel::subscribe()
{
    if (!m_page)
        return;
    m_pageConnections = {
        connect(m_page, &BasePage::changed, this,
                [this](const PageChange &change) {
                    // The rows show names, depth, groups, visibility and locks: not positions.
                    using Kind = PageChange::Kind;
                    if (change.isLiveOnly() || change.kind == Kind::GraphicsTransformed
                        || change.kind == Kind::PageProperties || change.kind == Kind::Guides)
                        return;
                    scheduleRefresh();
                }),
        connect(m_edit, &PageEditState::selectionChanged, this, [this] { scheduleRefresh(); }),
    };
    if (EventBus *bus = m_page->eventBus())
        m_subscriptions.emplace_back(*bus, Events::PAGE_SWITCHED, [this](const QVariant &) { scheduleRefresh(); });
}

void LayerPanel::scheduleRefresh()
{
    // One rebuild for a burst of events (a batch of a thousand changes).
    if (m_refreshPending)
        return;
    m_refreshPending = true;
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

void LayerPanel::act(const LayerAction &action)
{
    if (!m_layers)
        return;
    action(*m_layers);
    refresh();
}

void LayerPanel::addRows(const std::vector<LayerRow> &rows, QTreeWidgetItem *parent)
{
    for (const LayerRow &row : rows) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setData(0, kIdRole, row.id);
        item->setData(0, kGroupRole, row.isGroup);
        item->setIcon(LockColumn, emojiIcon(row.locked ? QStringLiteral("🔒") : QStringLiteral("🔓")));
        item->setToolTip(LockColumn,
                         row.locked ? text("layerPanel.unlock", "Unlock") : text("layerPanel.lock", "Lock"));
        item->setIcon(VisibleColumn, emojiIcon(row.visible ? QStringLiteral("👁️") : QStringLiteral("🙈")));
        item->setToolTip(VisibleColumn,
                         row.visible ? text("layerPanel.hide", "Hide") : text("layerPanel.show", "Show"));
        if (row.isGroup)
            addGroupRow(row, item);
        else
            addGraphicRow(row, item);
    }
}

void LayerPanel::addGroupRow(const LayerRow &row, QTreeWidgetItem *item)
{
    item->setText(NameColumn, QStringLiteral("📁 %1 (%2)").arg(row.name).arg(row.descendants));
    item->setIcon(RenameColumn, emojiIcon(QStringLiteral("✏️")));
    item->setToolTip(RenameColumn, text("layerPanel.renameGroupTitle", "Rename Group"));
    item->setIcon(DeleteColumn, emojiIcon(QStringLiteral("🗑️")));
    item->setToolTip(DeleteColumn, text("layerPanel.ungroup", "Ungroup"));
    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    addRows(row.children, item);
    item->setExpanded(!m_collapsed.contains(row.id));
}

void LayerPanel::addGraphicRow(const LayerRow &row, QTreeWidgetItem *item)
{
    const GraphicPtr g = m_page->findGraphicById(row.id);
    item->setText(NameColumn, row.name);
    item->setToolTip(NameColumn, row.name);
    item->setIcon(NameColumn, QPixmap::fromImage(layerThumbnail(*g)));
    item->setCheckState(NameColumn, m_edit->selection().contains(row.id) ? Qt::Checked : Qt::Unchecked);
    if (row.locked)
        item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
}

void LayerPanel::refresh()
{
    m_refreshPending = false;
    m_refreshing = true;
    m_tree->clear();
    const std::vector<LayerRow> rows = m_layers ? m_layers->rows(m_query) : std::vector<LayerRow>{};
    addRows(rows, nullptr);
    // Group columns and the tree's indentation only where there are groups: the side panel is narrow.
    const bool anyGroup = std::any_of(rows.begin(), rows.end(), [](const LayerRow &row) { return row.isGroup; });
    m_tree->setRootIsDecorated(anyGroup);
    m_tree->setColumnHidden(RenameColumn, !anyGroup);
    m_tree->setColumnHidden(DeleteColumn, !anyGroup);
    const int count = m_page ? int(m_page->graphics().size()) : 0;
    m_title->setText(QStringLiteral("%1 (%2)").arg(text("layerPanel.title", "Layers")).arg(count));
    m_empty->setText(m_query.isEmpty() ? text("layerPanel.noLayers", "No Layers")
                                       : text("layerPanel.noResults", "No matching layers found"));
    m_empty->setVisible(rows.empty());
    m_tree->setVisible(!rows.empty());
    m_selectAll->setChecked(m_layers && m_layers->allSelected(m_layers->listedGraphicIds(m_query)));
    updateSelectionBar();
    m_refreshing = false;
}

QTreeWidgetItem *LayerPanel::rowItem(const QString &id) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, kIdRole).toString() == id)
            return *it;
    }
    return nullptr;
}

void LayerPanel::itemClicked(QTreeWidgetItem *item, int column)
{
    if (m_refreshing)
        return;
    const QString id = item->data(0, kIdRole).toString();
    if (column == NameColumn && !item->data(0, kGroupRole).toBool()
        && (item->checkState(NameColumn) == Qt::Checked) != (m_edit && m_edit->selection().contains(id))) {
        act([&](LayerManager &layers) { layers.setRowChecked(id, item->checkState(NameColumn) == Qt::Checked); });
        return;
    }
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    activateRow(id, column, modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier));
}

void LayerPanel::activateRow(const QString &id, int column, bool toggle)
{
    if (!m_layers)
        return;
    if (m_page->groupManager().isGroup(id)) {
        switch (column) {
        case LockColumn:
            act([&](LayerManager &layers) { layers.toggleGroupLocked(id); });
            break;
        case VisibleColumn:
            act([&](LayerManager &layers) { layers.toggleGroupVisible(id); });
            break;
        case RenameColumn:
            promptRenameGroup(id);
            break;
        case DeleteColumn:
            act([&](LayerManager &layers) { layers.dissolveGroup(id); });
            break;
        default:
            if (QTreeWidgetItem *item = rowItem(id))
                item->setExpanded(!item->isExpanded());
        }
        return;
    }
    switch (column) {
    case LockColumn:
        act([&](LayerManager &layers) { layers.toggleLocked(id); });
        break;
    case VisibleColumn:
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

bool LayerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress)
        return deleteKeyPressed(*static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
