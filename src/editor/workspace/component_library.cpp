/*
 * Fills a tree with the library catalogue and turns a dragged row into mime data that carries its
 * graphic type. Each draggable row stores its type under TYPE_ROLE when the tree is built, and
 * mimeData reads it back when a drag starts. Category rows store none, which is how the two kinds
 * are told apart.
 */
#include "editor/workspace/component_library.h"

#include "editor/workspace/library_catalog.h"
#include "editor/workspace/library_drop.h"

#include <QHeaderView>
#include <QMimeData>

namespace velmora {
namespace {
constexpr int TYPE_ROLE = Qt::UserRole + 1;
}

ComponentLibrary::ComponentLibrary(const GraphicFactory &factory, QWidget *parent) :
    QTreeWidget(parent),
    m_factory(factory)
{
    setObjectName(QStringLiteral("componentLibrary"));
    header()->hide();
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    rebuild();
}

void ComponentLibrary::rebuild()
{
    clear();
    const auto addItems = [](QTreeWidgetItem *parent, const std::vector<LibraryItem> &items) {
        for (const LibraryItem &entry : items) {
            auto *item = new QTreeWidgetItem(parent, {entry.label});
            item->setData(0, TYPE_ROLE, entry.type);
            item->setToolTip(0, entry.type);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    };
    for (const LibraryCategory &primary : libraryCatalog(m_factory)) {
        auto *top = new QTreeWidgetItem(this, {primary.label});
        // Enabled but neither selectable nor draggable, so a category can only be opened and
        // closed.
        top->setFlags(Qt::ItemIsEnabled);
        for (const LibraryCategory &secondary : primary.children) {
            auto *second = new QTreeWidgetItem(top, {secondary.label});
            second->setFlags(Qt::ItemIsEnabled);
            addItems(second, secondary.items);
        }
        addItems(top, primary.items);
    }
    expandAll();
}

QStringList ComponentLibrary::mimeTypes() const
{
    return {QLatin1String(LIBRARY_MIME_TYPE)};
}

// Returning null makes the view start no drag. Single selection means the first item is the whole
// selection; the caller takes ownership of the result.
QMimeData *ComponentLibrary::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty() || items.first()->data(0, TYPE_ROLE).toString().isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(LIBRARY_MIME_TYPE), items.first()->data(0, TYPE_ROLE).toString().toUtf8());
    return mime;
}

} // namespace velmora
