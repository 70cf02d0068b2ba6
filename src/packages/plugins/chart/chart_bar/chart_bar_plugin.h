#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// Bars of one or more series over categories, upright or horizontal.
class ChartBarPlugin : public BuiltinPlugin<ChartBarPlugin>
{
public:
    static constexpr const char *TYPE = "chart-bar";
    static constexpr const char *MESSAGE_KEY = "chartBar";
    static constexpr double DEFAULT_WIDTH = 360;
    static constexpr double DEFAULT_HEIGHT = 260;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
