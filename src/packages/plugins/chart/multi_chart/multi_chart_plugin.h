#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// One of three charts over the same data: bars, a pie or a heat map.
class MultiChartPlugin : public BuiltinPlugin<MultiChartPlugin>
{
public:
    static constexpr const char *TYPE = "multi-chart";
    static constexpr const char *MESSAGE_KEY = "multiChart";
    static constexpr double DEFAULT_WIDTH = 400;
    static constexpr double DEFAULT_HEIGHT = 300;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
