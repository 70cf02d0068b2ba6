/*
 * Declares the clock text element, which takes its constructors from BuiltinPlugin and adds its
 * own drawing and property list.
 */
#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// The current time as large text, refreshed every second.
class TimeCommonPlugin : public BuiltinPlugin<TimeCommonPlugin>
{
public:
    static constexpr const char *TYPE = "time-common";
    static constexpr const char *MESSAGE_KEY = "timeCommon";
    static constexpr double DEFAULT_WIDTH = 300;
    static constexpr double DEFAULT_HEIGHT = 50;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    // True in every case, because render() reads the clock and its output ages without any
    // property change.
    bool showsTime() const override { return true; }
    QStringList themeFollowingProperties() const override;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
