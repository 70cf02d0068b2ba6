#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A chart frame with a title, grid and axes around one line, area or scatter series.
class ChartPlugin : public BuiltinPlugin<ChartPlugin>
{
public:
    static constexpr const char *TYPE = "chart";
    static constexpr const char *MESSAGE_KEY = "chart";
    static constexpr double DEFAULT_WIDTH = 300;
    static constexpr double DEFAULT_HEIGHT = 200;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
