#include "editor/tools/panels/layer_panel.h"

#include "core/page/base_page.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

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

LayerPanel::LayerPanel(TypeDisplayName displayName, QWidget *parent)
    : QWidget(parent), m_displayName(std::move(displayName))
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search layers..."));
    m_selectAll = new QCheckBox(QStringLiteral("Select All"), this);
    m_tree = new LayerTree(this);
    m_tree->setColumnCount(3);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_search),
                       static_cast<QWidget *>(m_selectAll), static_cast<QWidget *>(m_tree), static_cast<QWidget *>(m_empty)})
        layout->addWidget(w);
    connect(m_search, &QLineEdit::textChanged, this, &LayerPanel::setSearch);
    connect(m_selectAll, &QCheckBox::clicked, this, &LayerPanel::selectAllToggled);
    connect(m_tree, &QTreeWidget::itemClicked, this, &LayerPanel::itemClicked);
    refresh();
}

QTreeWidget *LayerPanel::tree() const
{
    return m_tree;
}

void LayerPanel::setPage(BasePage *page)
{
    m_page = page;
    refresh();
}

void LayerPanel::setSearch(const QString &query)
{
    m_query = query;
    refresh();
}

void LayerPanel::addRows(const std::vector<LayerRow> &rows, QTreeWidgetItem *parent)
{
    for (const LayerRow &row : rows) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setData(0, kIdRole, row.id);
        item->setData(0, kGroupRole, row.isGroup);
        item->setText(LockColumn, row.locked ? QStringLiteral("🔒") : QStringLiteral("🔓"));
        item->setText(VisibleColumn, row.visible ? QStringLiteral("👁️") : QStringLiteral("🙈"));
        if (row.isGroup) {
            item->setText(NameColumn, QStringLiteral("📁 %1 (%2)").arg(row.name).arg(row.descendants));
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
            addRows(row.children, item);
            item->setExpanded(row.expanded);
            continue;
        }
        const GraphicPtr g = m_page->findGraphicById(row.id);
        item->setText(NameColumn, row.name);
        item->setToolTip(NameColumn, row.name);
        item->setIcon(NameColumn, QPixmap::fromImage(layerThumbnail(*g)));
        item->setCheckState(NameColumn, m_page->selection().contains(row.id) ? Qt::Checked : Qt::Unchecked);
        if (row.locked)
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    }
}

void LayerPanel::refresh()
{
    m_refreshing = true;
    m_tree->clear();
    const std::vector<LayerRow> rows = m_page ? layerRows(*m_page, m_query, m_displayName) : std::vector<LayerRow>{};
    if (m_page)
        addRows(rows, nullptr);
    const int count = m_page ? int(m_page->graphics().size()) : 0;
    m_title->setText(QStringLiteral("Layers (%1)").arg(count));
    m_empty->setText(m_query.isEmpty() ? QStringLiteral("No Layers") : QStringLiteral("No matching layers found"));
    m_empty->setVisible(rows.empty());
    m_tree->setVisible(!rows.empty());
    const QStringList listed = listedGraphicIds();
    bool all = !listed.isEmpty();
    for (const QString &id : listed)
        all = all && m_page->selection().contains(id);
    m_selectAll->setChecked(all);
    m_refreshing = false;
}

QStringList LayerPanel::listedGraphicIds() const
{
    QStringList ids;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (!(*it)->data(0, kGroupRole).toBool())
            ids << (*it)->data(0, kIdRole).toString();
    }
    return ids;
}

void LayerPanel::itemClicked(QTreeWidgetItem *item, int column)
{
    if (!m_page || m_refreshing)
        return;
    const QString id = item->data(0, kIdRole).toString();
    if (item->data(0, kGroupRole).toBool()) {
        if (column == LockColumn || column == VisibleColumn)
            return;  // group flags belong to the group model
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (column == LockColumn)
        m_page->toggleGraphicLock(id);
    else if (column == VisibleColumn)
        m_page->toggleGraphicVisibility(id);
    else if ((item->checkState(NameColumn) == Qt::Checked) != m_page->selection().contains(id))
        item->checkState(NameColumn) == Qt::Checked ? m_page->addToSelection(id) : m_page->removeFromSelection(id);
    else
        m_page->selectGraphic(id);
    refresh();
}

void LayerPanel::selectAllToggled(bool checked)
{
    if (!m_page)
        return;
    if (checked)
        m_page->selectMultipleGraphics(listedGraphicIds());
    else
        m_page->clearSelection();
    refresh();
}

void LayerPanel::dropRow(const QString &draggedId, const QString &targetId)
{
    if (!m_page)
        return;
    const int index = reorderIndexForDrop(*m_page, draggedId, targetId);
    if (index < 0)
        return;
    m_page->reorderGraphic(draggedId, index);
    refresh();
}

} // namespace velmora
