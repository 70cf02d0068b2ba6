#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/plugin_definition.h"

namespace velmora {

// A themed button in the style of a UI kit: kind (primary, success, warning,
// error, info, default), size, round or circular, disabled and loading looks.
class NaiveButtonPlugin : public BasePlugin
{
public:
    static constexpr const char *TYPE = "naive-button";
    NaiveButtonPlugin(double x = 0, double y = 0, double width = 100, double height = 40);

    static const PluginDefinition &definition();
    void render(DrawContext &dc) override;
    // The fill colour of a kind; "@token:primary" for primary.
    static QString kindColor(const QString &kind);
};

} // namespace velmora
