#pragma once

#include "core/base/result.h"

#include <QString>

#include <functional>

namespace velmora {

class ConfigStore;
class EventBus;
class ThemeManager;
class Clock;

// The settings dialog's questions and notices. Tests answer them directly;
// the program shows message boxes over the dialog.
class SettingsPrompts
{
public:
    virtual ~SettingsPrompts() = default;
    virtual void confirm(const QString &message, std::function<void(bool accepted)> answer) = 0;
    virtual void showError(const QString &message) = 0;
    virtual void showSuccess(const QString &message) = 0;
};

// What the settings dialog works on. The configuration, the window's editor
// bus and the theme manager are required; the rest has program defaults.
struct SettingsServices
{
    ConfigStore &config;
    EventBus &bus;
    ThemeManager &themes;
    // Empties the local store and forgets the stored refresh token.
    std::function<Status()> clearStorage;
    SettingsPrompts *prompts = nullptr; // default: message boxes over the dialog
    Clock *clock = nullptr;             // null: the process clock
};

} // namespace velmora
