#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

namespace velmora {

// A push button drawn on the canvas. Its target settings are stored and
// edited only; page navigation belongs to the navigation button.
class ButtonPlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "button";
    ButtonPlugin(double x = 0, double y = 0, double width = 100, double height = 40);

    static const PluginDefinition &definition();
    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
};

} // namespace velmora
