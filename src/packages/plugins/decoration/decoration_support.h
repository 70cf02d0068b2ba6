#pragma once

#include "core/draw/base_plugin.h"
#include "packages/plugins/common/plugin_support.h"

#include <QColor>
#include <QJsonObject>

namespace velmora::decoration {

// The colours every decoration draws with, theme tokens resolved.
struct Palette
{
    QColor color1, color2, color3, background;
};
Palette paletteOf(DrawContext &dc, const BasePlugin &graphic);

// The settings all decorations share (colours, background) and their labels in one locale.
std::vector<plugins::PropertySpec> sharedDecorationProperties();
QJsonObject decorationLabels(const QString &locale);
// The type's own message table: label, description and panel title under its key.
const char *ownTable(const char *type, const QString &label, const QString &description, const QString &panelTitle);

} // namespace velmora::decoration
