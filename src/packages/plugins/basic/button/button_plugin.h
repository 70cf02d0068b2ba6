#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A push button drawn on the canvas. Its target settings are stored and
// edited only; page navigation belongs to the navigation button.
class ButtonPlugin : public BuiltinPlugin<ButtonPlugin>
{
public:
    static constexpr const char *TYPE = "button";
    static constexpr const char *MESSAGE_KEY = "button";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
