#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A themed button in the style of a UI kit: kind (primary, success, warning,
// error, info, default), size, round or circular, disabled and loading looks.
class NaiveButtonPlugin : public BuiltinPlugin<NaiveButtonPlugin>
{
public:
    static constexpr const char *TYPE = "naive-button";
    static constexpr const char *MESSAGE_KEY = "naiveButton";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    // The fill colour of a kind; "@token:primary" for primary.
    static QString kindColor(const QString &kind);

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
