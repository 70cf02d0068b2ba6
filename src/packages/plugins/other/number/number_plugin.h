#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A number counting up from `from` to its value over `dur` seconds, with prefix, suffix and thousands separators.
class NumberPlugin : public BuiltinPlugin<NumberPlugin>
{
public:
    static constexpr const char *TYPE = "number";
    static constexpr const char *MESSAGE_KEY = "number";
    static constexpr double DEFAULT_WIDTH = 300;
    static constexpr double DEFAULT_HEIGHT = 100;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    bool showsTime() const override;
    // The text at `elapsedMs` into the count.
    QString textAt(qint64 elapsedMs) const;

private:
    mutable qint64 m_startedMs = -1; // when the count was first shown
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
