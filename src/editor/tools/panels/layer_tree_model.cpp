/*
 * Presents layer rows to Qt's views as a tree stored in one flat vector. Each model index carries
 * its node's position in that vector, and nodes refer to their parent and children by position as
 * well. setRows() replaces everything inside a model reset, while the update methods and
 * setSelected() touch existing nodes and announce just those. The model never edits the page: a
 * ticked box goes out as checkRequested, and the new state is visible once setSelected() delivers
 * it.
 */
#include "editor/tools/panels/layer_tree_model.h"

#include "theme/emoji_icon.h"

#include <QPixmap>

#include <algorithm>

namespace velmora {

LayerTreeModel::LayerTreeModel(Translate translate, QObject *parent) :
    QAbstractItemModel(parent),
    m_translate(orFallback(std::move(translate)))
{
}

QString LayerTreeModel::text(const char *key, const char *fallback) const
{
    return m_translate(QLatin1String(key), QString::fromUtf8(fallback));
}

// Appends the row and then its descendants, parents before children, and returns the row's
// position. A group G with a and b, followed by a top-level c, gives G 0, a 1, b 2 and c 3: G's
// children are 1 and 2, the roots are 0 and 3, and c has row 1 among the roots.
int LayerTreeModel::addNode(LayerRow row, int parent, int rowInParent)
{
    const int node = int(m_nodes.size());
    // Children are taken out first, so the stored row doesn't keep a second copy of the subtree.
    std::vector<LayerRow> children = std::move(row.children);
    row.children.clear();
    m_nodeById.insert(row.id, node);
    if (row.isGroup)
        m_anyGroup = true;
    else
        m_graphicIds << row.id;
    m_nodes.push_back({std::move(row), parent, rowInParent, {}});
    for (size_t i = 0; i < children.size(); ++i) {
        // The recursion can reallocate m_nodes, so the parent is looked up again by position
        // afterwards and no reference is held across the call.
        const int child = addNode(std::move(children[i]), node, int(i));
        m_nodes[size_t(node)].children.push_back(child);
    }
    return node;
}

// Positions from before the reset mean nothing afterwards, so each table built on them is emptied,
// as are the thumbnails. The lookup is kept and called later, so it must stay valid until the next
// setRows().
void LayerTreeModel::setRows(std::vector<LayerRow> rows, const QSet<QString> &selected, GraphicLookup lookup,
                             TypeDisplayName displayName)
{
    beginResetModel();
    m_lookup = std::move(lookup);
    m_displayName = std::move(displayName);
    m_nodes.clear();
    m_roots.clear();
    m_nodeById.clear();
    m_graphicIds.clear();
    m_thumbnails.clear();
    m_anyGroup = false;
    for (size_t i = 0; i < rows.size(); ++i)
        m_roots.push_back(addNode(std::move(rows[i]), -1, int(i)));
    // Ids without a row are left out, which lets allSelected() compare plain counts.
    m_selected.clear();
    for (const QString &id : selected)
        if (m_nodeById.contains(id))
            m_selected.insert(id);
    endResetModel();
}

void LayerTreeModel::emitRowChanged(int node, int firstColumn, int lastColumn, const QList<int> &roles)
{
    const Node &n = m_nodes[size_t(node)];
    const QModelIndex first = createIndex(n.rowInParent, firstColumn, quintptr(node));
    const QModelIndex last = createIndex(n.rowInParent, lastColumn, quintptr(node));
    emit dataChanged(first, last, roles);
}

// Stops with false at the first id that has no row or no graphic. Ids before it have been updated
// by then, so the caller is expected to rebuild.
bool LayerTreeModel::updateGraphics(const QStringList &ids)
{
    for (const QString &id : ids) {
        const auto it = m_nodeById.constFind(id);
        const GraphicPtr g = m_lookup ? m_lookup(id) : nullptr;
        if (it == m_nodeById.constEnd() || !g)
            return false;
        LayerRow &row = m_nodes[size_t(*it)].row;
        row.name = layerName(*g, m_displayName);
        row.locked = g->getLocked();
        row.visible = g->getVisible();
        // The empty role list tells views that any role may have changed: name, icons, tooltips
        // and the drag flag all depend on these fields.
        emitRowChanged(*it, NameColumn, VisibleColumn, {});
    }
    return true;
}

// Drops the cached image and announces the decoration, so a new one is made when a view next asks
// for it.
void LayerTreeModel::updateThumbnails(const QStringList &ids)
{
    for (const QString &id : ids) {
        if (!m_thumbnails.remove(id))
            continue; // never shown: made when first asked for
        if (const auto it = m_nodeById.constFind(id); it != m_nodeById.constEnd())
            emitRowChanged(*it, NameColumn, NameColumn, {Qt::DecorationRole});
    }
}

void LayerTreeModel::setSelected(const QSet<QString> &selected)
{
    QSet<QString> listed;
    for (const QString &id : selected)
        if (m_nodeById.contains(id))
            listed.insert(id);
    // The changed ids are those in exactly one of the two sets. Going from a, b to b, c gives a,
    // b, c minus b, so a and c are announced.
    QSet<QString> changed = listed;
    changed.unite(m_selected);
    changed.subtract(QSet<QString>(listed).intersect(m_selected));
    m_selected = std::move(listed);
    // One announcement per parent over the rows between the first and the last
    // changed one: a view looks up every announced range, and "select all" on
    // a big page changes thousands of rows.
    QHash<int, std::pair<int, int>> spans; // parent node -> first and last row
    // If rows 2 and 7 of one parent change, the span becomes 2 to 7 and the rows between are
    // merely read again. Spans are kept per parent because a dataChanged range must not cross
    // parents.
    for (const QString &id : std::as_const(changed)) {
        const Node &node = m_nodes[size_t(m_nodeById.value(id))];
        auto it = spans.find(node.parent);
        if (it == spans.end())
            spans.insert(node.parent, {node.rowInParent, node.rowInParent});
        else
            *it = {std::min(it->first, node.rowInParent), std::max(it->second, node.rowInParent)};
    }
    for (auto it = spans.cbegin(); it != spans.cend(); ++it) {
        const std::vector<int> &rows = childrenOf(it.key());
        emit dataChanged(createIndex(it->first, NameColumn, quintptr(rows[size_t(it->first)])),
                         createIndex(it->second, NameColumn, quintptr(rows[size_t(it->second)])), {Qt::CheckStateRole});
    }
}

// An empty list counts as not selected, which keeps the Select All box unticked on an empty page.
bool LayerTreeModel::allSelected() const
{
    return !m_graphicIds.isEmpty() && m_selected.size() == m_graphicIds.size();
}

QModelIndex LayerTreeModel::indexOf(const QString &id, int column) const
{
    const auto it = m_nodeById.constFind(id);
    if (it == m_nodeById.constEnd())
        return {};
    return createIndex(m_nodes[size_t(*it)].rowInParent, column, quintptr(*it));
}

QModelIndex LayerTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<int> &children = childrenOf(nodeOf(parent));
    if (row < 0 || row >= int(children.size()) || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, quintptr(children[size_t(row)]));
}

// Parent indexes use column 0, matching rowCount(), which gives children to that column alone.
QModelIndex LayerTreeModel::parent(const QModelIndex &child) const
{
    const int node = nodeOf(child);
    if (node < 0)
        return {};
    const int parent = m_nodes[size_t(node)].parent;
    return parent < 0 ? QModelIndex() : createIndex(m_nodes[size_t(parent)].rowInParent, 0, quintptr(parent));
}

int LayerTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(nodeOf(parent)).size());
}

int LayerTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant LayerTreeModel::data(const QModelIndex &index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return {};
    const Node &n = m_nodes[size_t(node)];
    // Id and group flag are answered for any column, so a click on a button cell still finds its
    // row.
    if (role == IdRole)
        return n.row.id;
    if (role == GroupRole)
        return n.row.isGroup;
    // Lock and visibility look the same on groups and graphics. The icon shows the present state,
    // while the tooltip names what a click would do: a locked row shows the closed lock and says
    // "Unlock".
    switch (index.column()) {
    case LockColumn:
        if (role == Qt::DecorationRole)
            return emojiIcon(n.row.locked ? QStringLiteral("🔒") : QStringLiteral("🔓"));
        if (role == Qt::ToolTipRole)
            return n.row.locked ? text("layerPanel.unlock", "Unlock") : text("layerPanel.lock", "Lock");
        return {};
    case VisibleColumn:
        if (role == Qt::DecorationRole)
            return emojiIcon(n.row.visible ? QStringLiteral("👁️") : QStringLiteral("🙈"));
        if (role == Qt::ToolTipRole)
            return n.row.visible ? text("layerPanel.hide", "Hide") : text("layerPanel.show", "Show");
        return {};
    default:
        return n.row.isGroup ? groupData(n, index.column(), role) : graphicData(n, index.column(), role);
    }
}

// The name cell shows the number of descendants after the name, such as "📁 Icons (3)".
QVariant LayerTreeModel::groupData(const Node &node, int column, int role) const
{
    switch (column) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return QStringLiteral("📁 %1 (%2)").arg(node.row.name).arg(node.row.descendants);
        return {};
    case RenameColumn:
        if (role == Qt::DecorationRole)
            return emojiIcon(QStringLiteral("✏️"));
        if (role == Qt::ToolTipRole)
            return text("layerPanel.renameGroupTitle", "Rename Group");
        return {};
    case DeleteColumn:
        if (role == Qt::DecorationRole)
            return emojiIcon(QStringLiteral("🗑️"));
        if (role == Qt::ToolTipRole)
            return text("layerPanel.ungroup", "Ungroup");
        return {};
    default:
        return {};
    }
}

QVariant LayerTreeModel::graphicData(const Node &node, int column, int role) const
{
    if (column != NameColumn)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node.row.name;
    case Qt::CheckStateRole:
        return m_selected.contains(node.row.id) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        // Made for the rows shown, not for every graphic of the page.
        auto it = m_thumbnails.find(node.row.id);
        if (it == m_thumbnails.end()) {
            // A graphic that can't be found leaves nothing in the cache, so the next request tries
            // again.
            const GraphicPtr g = m_lookup ? m_lookup(node.row.id) : nullptr;
            if (!g)
                return {};
            it = m_thumbnails.insert(node.row.id, QIcon(QPixmap::fromImage(layerThumbnail(*g))));
        }
        return *it;
    }
    default:
        return {};
    }
}

// Stores nothing and only passes the wish on. Groups and roles other than the check state are
// refused.
bool LayerTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int node = nodeOf(index);
    if (node < 0 || role != Qt::CheckStateRole || m_nodes[size_t(node)].row.isGroup)
        return false;
    emit checkRequested(m_nodes[size_t(node)].row.id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

// Blank space accepts drops here, though LayerTree then ignores them for want of a target row.
// Locked graphics and groups can't be dragged but can still be dropped on, and the check box
// belongs to a graphic's name cell.
Qt::ItemFlags LayerTreeModel::flags(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return Qt::ItemIsDropEnabled;
    const LayerRow &row = m_nodes[size_t(node)].row;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!row.isGroup && !row.locked)
        flags |= Qt::ItemIsDragEnabled;
    if (!row.isGroup && index.column() == NameColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

} // namespace velmora
