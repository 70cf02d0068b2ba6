#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A pie or donut of named values with labels and legend.
class ChartPiePlugin : public BuiltinPlugin<ChartPiePlugin>
{
public:
    static constexpr const char *TYPE = "chart-pie";
    static constexpr const char *MESSAGE_KEY = "chartPie";
    static constexpr double DEFAULT_WIDTH = 360;
    static constexpr double DEFAULT_HEIGHT = 280;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
