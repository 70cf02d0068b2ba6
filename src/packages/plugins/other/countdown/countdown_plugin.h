#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// Days, hours, minutes and seconds left until a target time, on flip tiles.
class CountdownPlugin : public BuiltinPlugin<CountdownPlugin>
{
public:
    static constexpr const char *TYPE = "countdown";
    static constexpr const char *MESSAGE_KEY = "countdown";
    static constexpr double DEFAULT_WIDTH = 500;
    static constexpr double DEFAULT_HEIGHT = 100;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    bool showsTime() const override { return true; }
    // "DD:HH:MM:SS" (or hours first without days) left at `nowMs`; zeros once the target has passed or is unreadable.
    QString remainingAt(qint64 nowMs) const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
