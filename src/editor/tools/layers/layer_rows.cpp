/*
 * Turns a page's graphics and groups into rows for a layer tree, and supplies the names, drop
 * index and thumbnails that go with them. A search gives a flat list of graphics; otherwise
 * groupRow builds each root group recursively and the ungrouped graphics follow. One set of seen
 * ids is shared by all the groups, so a child listed twice is added only once. Rows hold copied
 * values and do not follow later changes to the page.
 */
#include "editor/tools/layers/layer_rows.h"

#include "core/page/base_page.h"

#include <QHash>
#include <QJsonArray>
#include <QPainter>
#include <QSet>

namespace velmora {

QString layerName(const BaseGraphic &graphic, const TypeDisplayName &displayName)
{
    const QString name = graphic.config().value(QStringLiteral("name")).toString();
    if (!name.trimmed().isEmpty())
        return name;
    const QString &type = graphic.type();
    // Calling an empty std::function throws, so it is tested first. With no display name, the raw
    // type is used.
    QString base = displayName ? displayName(type) : QString();
    if (base.isEmpty())
        base = type;
    static const QHash<QString, QString> telling = {
        {QStringLiteral("button"), QStringLiteral("text")},
        {QStringLiteral("form-button"), QStringLiteral("text")},
        {QStringLiteral("input"), QStringLiteral("placeholder")},
        {QStringLiteral("textbox"), QStringLiteral("placeholder")},
        {QStringLiteral("shape"), QStringLiteral("shapeType")},
        {QStringLiteral("label"), QStringLiteral("text")},
        {QStringLiteral("image"), QStringLiteral("alt")},
        {QStringLiteral("chart"), QStringLiteral("title")},
        {QStringLiteral("checkbox"), QStringLiteral("label")},
    };
    const auto it = telling.constFind(type);
    if (it == telling.constEnd())
        return base;
    // Going through QVariant lets a numeric value appear as text too. A button whose text is
    // "Start" and whose type has no display name becomes "button Start".
    return base + QLatin1Char(' ') + graphic.getProps(*it).toVariant().toString();
}

namespace {

LayerRow graphicRow(const BaseGraphic &g, const TypeDisplayName &displayName)
{
    return {g.id(), layerName(g, displayName), false, true, g.getLocked(), g.getVisible(), 0, {}};
}

LayerRow groupRow(const BasePage &page, const QString &groupId, const TypeDisplayName &displayName, QSet<QString> &seen,
                  int depth)
{
    // An id without a stored group gives an empty object, and so a row with no name and no
    // children that is expanded, unlocked and visible.
    const QJsonObject group = page.groupManager().getGroup(groupId).value_or(QJsonObject());
    LayerRow row{groupId,
                 group.value(QStringLiteral("name")).toString(),
                 true,
                 group.value(QStringLiteral("expanded")).toBool(true),
                 group.value(QStringLiteral("locked")).toBool(),
                 group.value(QStringLiteral("visible")).toBool(true),
                 0,
                 {}};
    // Marked before the children are visited, so a group that lists itself or one of its ancestors
    // is skipped instead of recursing.
    seen.insert(groupId);
    for (const QJsonValue &child : group.value(QStringLiteral("children")).toArray()) {
        const QString id = child.toString();
        // depth is 0 for a root group. Once it reaches the limit, all children are left out,
        // graphics as well as groups.
        if (seen.contains(id) || depth >= GroupManager::MAX_GROUP_DEPTH)
            continue; // a damaged group list must not loop the tree
        // An id that is neither a group nor a graphic on the page gets no row and is not counted.
        if (page.groupManager().isGroup(id)) {
            LayerRow nested = groupRow(page, id, displayName, seen, depth + 1);
            // A nested group counts as one plus its own descendants: a group holding one graphic
            // and a nested group of two graphics has 1 + 1 + 2 = 4.
            row.descendants += 1 + nested.descendants;
            row.children.push_back(std::move(nested));
        } else if (const GraphicPtr g = page.findGraphicById(id)) {
            seen.insert(id);
            row.descendants += 1;
            row.children.push_back(graphicRow(*g, displayName));
        }
    }
    return row;
}

} // namespace

std::vector<LayerRow> layerRows(const BasePage &page, const QString &query, const TypeDisplayName &displayName)
{
    std::vector<LayerRow> rows;
    const std::vector<GraphicPtr> sorted = page.getSortedGraphics();
    if (!query.isEmpty()) {
        for (const GraphicPtr &g : sorted) {
            const QString name = layerName(*g, displayName);
            // The raw type is searched as well as the shown name, so "shape" still finds a shape
            // that has been renamed.
            if (name.contains(query, Qt::CaseInsensitive) || g->type().contains(query, Qt::CaseInsensitive))
                rows.push_back(graphicRow(*g, displayName));
        }
        return rows;
    }
    const GroupManager &groups = page.groupManager();
    QSet<QString> seen;
    for (const QString &groupId : groups.groupIds()) {
        // getGroupForGraphic is asked about a group id here; an empty answer means the group has
        // no parent. Nested groups are reached through groupRow instead.
        if (groups.getGroupForGraphic(groupId).isEmpty())
            rows.push_back(groupRow(page, groupId, displayName, seen, 0));
    }
    for (const GraphicPtr &g : sorted) {
        // Graphics that belong to a group are left to that group's row, so they do not appear a
        // second time at the root.
        if (groups.getGroupForGraphic(g->id()).isEmpty())
            rows.push_back(graphicRow(*g, displayName));
    }
    return rows;
}

int reorderIndexForDrop(const BasePage &page, const QString &draggedId, const QString &targetId)
{
    const GraphicPtr dragged = page.findGraphicById(draggedId);
    const GraphicPtr target = page.findGraphicById(targetId);
    // Only the dragged graphic's lock blocks the move; a locked target still gives its index.
    if (!dragged || !target || dragged == target || dragged->getLocked())
        return -1;
    return int(target->getZIndex());
}

QImage layerThumbnail(const BaseGraphic &graphic)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QSizeF size = graphic.getSize();
    // A size of zero or less is replaced, which also keeps the scale below from dividing by zero.
    const double w = size.width() > 0 ? size.width() : 100;
    const double h = size.height() > 0 ? size.height() : 60;
    // The smaller ratio makes both sides fit into 20 pixels, leaving a margin of at least 2. A 200
    // x 100 graphic gets a scale of 0.1 and is drawn 20 x 10 at (2, 7).
    const double scale = std::min(20 / w, 20 / h);
    QPainter painter(&image);
    painter.setPen(QColor(0x64, 0x74, 0x8b));
    painter.drawRect(QRectF((24 - w * scale) / 2, (24 - h * scale) / 2, w * scale, h * scale));
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(QColor(0x94, 0xa3, 0xb8));
    painter.drawText(QRectF(0, 12, 24, 12), Qt::AlignHCenter | Qt::AlignTop, graphic.type().left(3).toUpper());
    return image;
}

} // namespace velmora
