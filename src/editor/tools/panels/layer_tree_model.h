#pragma once

#include "editor/tools/layers/layer_rows.h"
#include "editor/tools/panels/panel_support.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>

#include <functional>
#include <vector>

namespace velmora {

// The layer rows as an item model for a tree view. A new set of rows (graphics
// added, removed, restacked or regrouped) resets the model; a change of some
// graphics or of the selection updates only their rows, so a page of
// thousands of graphics is not rebuilt for a click.
class LayerTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, LockColumn, VisibleColumn, RenameColumn, DeleteColumn, ColumnCount };
    enum Role { IdRole = Qt::UserRole, GroupRole };
    // A graphic's row as it is now; null when the page no longer holds it.
    using GraphicLookup = std::function<GraphicPtr(const QString &id)>;

    LayerTreeModel(Translate translate, QObject *parent = nullptr);

    void setRows(std::vector<LayerRow> rows, const QSet<QString> &selected, GraphicLookup lookup,
                 TypeDisplayName displayName);
    // Reads the graphics' names, locks and visibility again; answers false
    // when one of them has no row (the caller then rebuilds the rows).
    bool updateGraphics(const QStringList &ids);
    // Their thumbnails follow their size.
    void updateThumbnails(const QStringList &ids);
    void setSelected(const QSet<QString> &selected);

    QModelIndex indexOf(const QString &id, int column = NameColumn) const;
    // The graphic rows in row order (group members included).
    const QStringList &graphicIds() const { return m_graphicIds; }
    bool allSelected() const;
    bool anyGroup() const { return m_anyGroup; }
    bool isEmpty() const { return m_nodes.empty(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A click on a row's check box asks for the change; the selection, once
    // changed, comes back through setSelected.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void checkRequested(const QString &graphicId, bool checked);

private:
    struct Node
    {
        LayerRow row; // without its children: they are nodes of their own
        int parent = -1;
        int rowInParent = 0;
        std::vector<int> children;
    };
    int addNode(LayerRow row, int parent, int rowInParent);
    const std::vector<int> &childrenOf(int node) const { return node < 0 ? m_roots : m_nodes[size_t(node)].children; }
    int nodeOf(const QModelIndex &index) const { return index.isValid() ? int(index.internalId()) : -1; }
    QVariant groupData(const Node &node, int column, int role) const;
    QVariant graphicData(const Node &node, int column, int role) const;
    QString text(const char *key, const char *fallback) const;
    void emitRowChanged(int node, int firstColumn, int lastColumn, const QList<int> &roles);

    Translate m_translate;
    GraphicLookup m_lookup;
    TypeDisplayName m_displayName;
    std::vector<Node> m_nodes;
    std::vector<int> m_roots;
    QHash<QString, int> m_nodeById;
    QStringList m_graphicIds;
    QSet<QString> m_selected; // listed graphics only
    mutable QHash<QString, QIcon> m_thumbnails;
    bool m_anyGroup = false;
};

} // namespace velmora
