#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

namespace velmora {

// Text on the canvas, wrapped or on one line; a numeric text can be shown
// with fixed decimals and a unit in its own font.
class LabelPlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "label";
    LabelPlugin(double x = 0, double y = 0, double width = 100, double height = 30);

    static const PluginDefinition &definition();
    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
    // The text as shown: a number with the configured decimals, else as stored.
    QString displayText() const;
};

} // namespace velmora
