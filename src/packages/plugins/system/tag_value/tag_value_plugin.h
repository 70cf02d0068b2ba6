#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A tag's value in a decorated rectangle or circle, with the tag's name (or an alias) above it.
class TagValuePlugin : public BuiltinPlugin<TagValuePlugin>
{
public:
    static constexpr const char *TYPE = "tag-value";
    static constexpr const char *MESSAGE_KEY = "tagValue";
    static constexpr double DEFAULT_WIDTH = 160;
    static constexpr double DEFAULT_HEIGHT = 48;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
    // The alias, else the tag's name, else its id.
    QString shownName() const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
