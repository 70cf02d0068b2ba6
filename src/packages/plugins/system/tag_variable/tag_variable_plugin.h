#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// The current value of one bound tag with its unit, on one line.
class TagVariablePlugin : public BuiltinPlugin<TagVariablePlugin>
{
public:
    static constexpr const char *TYPE = "tag-variable";
    static constexpr const char *MESSAGE_KEY = "tagVariable";
    static constexpr double DEFAULT_WIDTH = 120;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
