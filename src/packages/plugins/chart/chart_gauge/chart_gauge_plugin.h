#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A dial for one value with warning and danger bands.
class ChartGaugePlugin : public BuiltinPlugin<ChartGaugePlugin>
{
public:
    static constexpr const char *TYPE = "chart-gauge";
    static constexpr const char *MESSAGE_KEY = "chartGauge";
    static constexpr double DEFAULT_WIDTH = 200;
    static constexpr double DEFAULT_HEIGHT = 200;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
