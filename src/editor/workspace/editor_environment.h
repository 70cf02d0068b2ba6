#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace velmora {

class ConfigStore;
class ThemeManager;

// What the editor window needs from its surroundings. Hooks left empty
// disable the control that would use them.
struct EditorEnvironment
{
    ConfigStore *config = nullptr;   // required: the user's editor settings
    ThemeManager *theme = nullptr;   // the program's theme; null hides the choice
    std::function<void(const QString &path)> navigate;  // this window's router
    std::function<void()> logout;
    std::function<void()> openProfile;
    std::function<void()> openSettings;
};

} // namespace velmora
