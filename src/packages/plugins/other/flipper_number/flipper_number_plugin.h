#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A number on flip tiles, zero-padded to a fixed length.
class FlipperNumberPlugin : public BuiltinPlugin<FlipperNumberPlugin>
{
public:
    static constexpr const char *TYPE = "flipper-number";
    static constexpr const char *MESSAGE_KEY = "flipperNumber";
    static constexpr double DEFAULT_WIDTH = 300;
    static constexpr double DEFAULT_HEIGHT = 100;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    // The digits shown: the whole number padded to `flipperLength`, or "-" tiles without a number.
    QString digits() const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
