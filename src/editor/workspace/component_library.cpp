#include "editor/workspace/component_library.h"

#include "core/graphics/graphic_factory.h"
#include "editor/workspace/library_drop.h"
#include "theme/message_catalog.h"

#include <QHeaderView>
#include <QMimeData>

namespace velmora {
namespace {
constexpr int TYPE_ROLE = Qt::UserRole + 1;
}

ComponentLibrary::ComponentLibrary(const GraphicFactory &factory, QWidget *parent)
    : QTreeWidget(parent)
    , m_factory(factory)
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
    QHash<QString, QTreeWidgetItem *> primaries;
    QHash<QString, QTreeWidgetItem *> secondaries;
    for (const auto &info : m_factory.getGraphicTypes()) {
        // Type names and categories may be message keys of the plug-ins' tables.
        const QString primary = msg(info->primaryCategory.isEmpty() ? QStringLiteral("editor.library.general")
                                                                    : info->primaryCategory);
        QTreeWidgetItem *&top = primaries[primary];
        if (!top) {
            top = new QTreeWidgetItem(this, {primary});
            top->setFlags(Qt::ItemIsEnabled);
        }
        QTreeWidgetItem *parentItem = top;
        if (!info->category.isEmpty() && info->category != primary) {
            QTreeWidgetItem *&second = secondaries[primary + u'/' + info->category];
            if (!second) {
                second = new QTreeWidgetItem(top, {msg(info->category)});
                second->setFlags(Qt::ItemIsEnabled);
            }
            parentItem = second;
        }
        auto *item = new QTreeWidgetItem(parentItem, {info->name.isEmpty() ? info->type : msg(info->name)});
        item->setData(0, TYPE_ROLE, info->type);
        item->setToolTip(0, info->type);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    expandAll();
}

QStringList ComponentLibrary::mimeTypes() const
{
    return {QLatin1String(LIBRARY_MIME_TYPE)};
}

QMimeData *ComponentLibrary::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty() || items.first()->data(0, TYPE_ROLE).toString().isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(LIBRARY_MIME_TYPE), items.first()->data(0, TYPE_ROLE).toString().toUtf8());
    return mime;
}

} // namespace velmora
