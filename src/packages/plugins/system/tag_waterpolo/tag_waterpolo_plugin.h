#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// One tag as the liquid level of a ball, with the value in its middle.
class TagWaterpoloPlugin : public BuiltinPlugin<TagWaterpoloPlugin>
{
public:
    static constexpr const char *TYPE = "tag-waterpolo";
    static constexpr const char *MESSAGE_KEY = "tagWaterpolo";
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
