#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// One tag as a level bar: horizontal progress, or upright like a tank.
class TagProgressPlugin : public BuiltinPlugin<TagProgressPlugin>
{
public:
    static constexpr const char *TYPE = "tag-progress";
    static constexpr const char *MESSAGE_KEY = "tagProgress";
    static constexpr double DEFAULT_WIDTH = 280;
    static constexpr double DEFAULT_HEIGHT = 80;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
