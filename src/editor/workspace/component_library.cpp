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

namespace {
// Category names are plain words ("basic"); their texts live under a key prefix.
QString categoryLabel(const QString &prefix, const QString &name)
{
    const QString key = prefix + name;
    const QString text = msg(key);
    return text == key ? msg(name) : text;
}
} // namespace

void ComponentLibrary::rebuild()
{
    clear();
    QHash<QString, QTreeWidgetItem *> primaries;
    QHash<QString, QTreeWidgetItem *> secondaries;
    for (const auto &info : m_factory.getGraphicTypes()) {
        // Type names and categories may be message keys of the plug-ins' tables.
        const QString primaryName = info->primaryCategory.isEmpty() ? QStringLiteral("general") : info->primaryCategory;
        const QString primary = categoryLabel(QStringLiteral("editor.library."), primaryName);
        QTreeWidgetItem *&top = primaries[primary];
        if (!top) {
            top = new QTreeWidgetItem(this, {primary});
            top->setFlags(Qt::ItemIsEnabled);
        }
        QTreeWidgetItem *parentItem = top;
        if (!info->category.isEmpty() && info->category != primaryName) {
            QTreeWidgetItem *&second = secondaries[primary + u'/' + info->category];
            if (!second) {
                second = new QTreeWidgetItem(top, {categoryLabel(QStringLiteral("category."), info->category)});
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
