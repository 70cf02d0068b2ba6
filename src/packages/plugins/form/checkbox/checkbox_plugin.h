#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A check box with an optional label; it flips when clicked in the preview.
class CheckboxPlugin : public BuiltinPlugin<CheckboxPlugin>
{
public:
    static constexpr const char *TYPE = "checkbox";
    static constexpr const char *MESSAGE_KEY = "checkbox";
    static constexpr double DEFAULT_WIDTH = 24;
    static constexpr double DEFAULT_HEIGHT = 24;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    RuntimeInput runtimeInput() const override { return RuntimeInput::Toggle; }
    void toggleAtRuntime() override;
    // Checked, unchecked or indeterminate as drawn; the value the form reports.
    bool isChecked() const;
    QJsonValue formValue() const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
