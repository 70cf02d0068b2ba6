#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// One tag on a dial with warning and danger bands.
class TagGaugePlugin : public BuiltinPlugin<TagGaugePlugin>
{
public:
    static constexpr const char *TYPE = "tag-gauge";
    static constexpr const char *MESSAGE_KEY = "tagGauge";
    static constexpr double DEFAULT_WIDTH = 200;
    static constexpr double DEFAULT_HEIGHT = 200;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
