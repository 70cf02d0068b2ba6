/*
 * Declares an input that reports itself as RuntimeInput::Text and exposes its content through a
 * getter and setter pair, both working on the stored value and not on the placeholder.
 */
#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A single-line input; the preview lets the user type into it.
class InputPlugin : public BuiltinPlugin<InputPlugin>
{
public:
    static constexpr const char *TYPE = "input";
    static constexpr const char *MESSAGE_KEY = "input";
    static constexpr double DEFAULT_WIDTH = 160;
    static constexpr double DEFAULT_HEIGHT = 36;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    RuntimeInput runtimeInput() const override { return RuntimeInput::Text; }
    QString runtimeText() const override;
    void setRuntimeText(const QString &text) override;

private:
    // Lets the base class reach the private content().
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
