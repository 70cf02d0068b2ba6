#pragma once

#include "core/graphics/base_graphic.h"

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class BasePage;

// A line of the layer tree: a group (with its children) or a graphic.
struct LayerRow
{
    QString id;
    QString name;
    bool isGroup = false;
    bool expanded = true;
    bool locked = false;
    bool visible = true;
    int descendants = 0; // groups only
    std::vector<LayerRow> children;
};

// The display name of a graphic type ("" when the registry does not know it).
using TypeDisplayName = std::function<QString(const QString &type)>;

// `config.name` when it is not blank, else the type's display name followed,
// for some types, by a telling property ("button Start", "image logo").
QString layerName(const BaseGraphic &graphic, const TypeDisplayName &displayName = {});

// Without a query: root groups in creation order, then ungrouped graphics from
// the bottom up. With one: a flat list of graphics whose name or type holds it.
std::vector<LayerRow> layerRows(const BasePage &page, const QString &query, const TypeDisplayName &displayName = {});

// Where a dragged row lands: the target's current z-index, or -1 for no move
// (same row, unknown ids or a locked graphic).
int reorderIndexForDrop(const BasePage &page, const QString &draggedId, const QString &targetId);

// 24 x 24 picture: the graphic's aspect ratio and the first letters of its type.
QImage layerThumbnail(const BaseGraphic &graphic);

} // namespace velmora
