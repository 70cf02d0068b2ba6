#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// Text on the canvas, wrapped or on one line; a numeric text can be shown
// with fixed decimals and a unit in its own font.
class LabelPlugin : public BuiltinPlugin<LabelPlugin>
{
public:
    static constexpr const char *TYPE = "label";
    static constexpr const char *MESSAGE_KEY = "label";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 30;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
    // The text as shown: a number with the configured decimals, else as stored.
    QString displayText() const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
