#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// The current local date and time in a chosen pattern, refreshed every second.
class DatetimePlugin : public BuiltinPlugin<DatetimePlugin>
{
public:
    static constexpr const char *TYPE = "datetime";
    static constexpr const char *MESSAGE_KEY = "datetime";
    static constexpr double DEFAULT_WIDTH = 220;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    bool showsTime() const override { return true; }
    QStringList themeFollowingProperties() const override;
    // The text shown at `ms`.
    QString textAt(qint64 ms) const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
