#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

#include <QPainterPath>

namespace velmora {

// A filled outline: rectangle, rounded rectangle, circle, ellipse, triangle,
// diamond, hexagon, star or a horizontal line.
class ShapePlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "shape";
    ShapePlugin(double x = 0, double y = 0, double width = 100, double height = 80);

    static const PluginDefinition &definition();
    static QPainterPath outline(const QString &shapeType, double width, double height, double radius);
    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
};

} // namespace velmora
