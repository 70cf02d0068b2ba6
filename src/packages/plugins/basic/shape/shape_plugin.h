#pragma once

#include "packages/plugins/common/builtin_plugin.h"

#include <QPainterPath>

namespace velmora {

// A filled outline: rectangle, rounded rectangle, circle, ellipse, triangle,
// diamond, hexagon, star or a horizontal line.
class ShapePlugin : public BuiltinPlugin<ShapePlugin>
{
public:
    static constexpr const char *TYPE = "shape";
    static constexpr const char *MESSAGE_KEY = "shape";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 80;
    using BuiltinPlugin::BuiltinPlugin;

    static QPainterPath outline(const QString &shapeType, double width, double height, double radius);
    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
