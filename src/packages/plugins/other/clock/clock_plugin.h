/*
 * Declares a clock drawn from the current time, with no stored start or end.
 */
#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// An analogue clock showing the local time.
class ClockPlugin : public BuiltinPlugin<ClockPlugin>
{
public:
    static constexpr const char *TYPE = "clock";
    static constexpr const char *MESSAGE_KEY = "clock";
    static constexpr double DEFAULT_WIDTH = 200;
    static constexpr double DEFAULT_HEIGHT = 200;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    // Constant, because the hands never stop moving; compare NumberPlugin, whose answer turns
    // false once its count ends.
    bool showsTime() const override { return true; }

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
