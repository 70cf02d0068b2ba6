#pragma once

#include "packages/plugins/common/builtin_plugin.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace velmora {

namespace plugins {
struct TagReading;
}

// A picture (or a coloured state with its text) chosen by a tag's value
// through state rules: [{"min", "max" | "value", "image", "text", "color"}].
class StateVariablePlugin : public BuiltinPlugin<StateVariablePlugin>
{
public:
    static constexpr const char *TYPE = "state-variable";
    static constexpr const char *MESSAGE_KEY = "stateVariable";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 100;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    bool isPictureStable() const override;
    // The stored rules, from a JSON array or its text; unreadable text gives none.
    QJsonArray stateRules() const;
    // The first rule the reading meets: an exact `value`, else a range whose
    // missing ends are open.
    static std::optional<QJsonObject> matchRule(const QJsonArray &rules, const plugins::TagReading &reading);

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
