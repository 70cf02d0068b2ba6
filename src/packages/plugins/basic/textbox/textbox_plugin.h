#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A text box as drawn on the page: its text (or the placeholder, greyed) in a
// bordered field, one line or wrapped when multiline.
class TextboxPlugin : public BuiltinPlugin<TextboxPlugin>
{
public:
    static constexpr const char *TYPE = "textbox";
    static constexpr const char *MESSAGE_KEY = "textbox";
    static constexpr double DEFAULT_WIDTH = 120;
    static constexpr double DEFAULT_HEIGHT = 30;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
