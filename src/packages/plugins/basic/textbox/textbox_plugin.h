#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

namespace velmora {

// A text box as drawn on the page: its text (or the placeholder, greyed) in a
// bordered field, one line or wrapped when multiline.
class TextboxPlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "textbox";
    TextboxPlugin(double x = 0, double y = 0, double width = 120, double height = 30);

    static const PluginDefinition &definition();
    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
};

} // namespace velmora
