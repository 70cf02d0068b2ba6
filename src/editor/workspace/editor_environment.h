#pragma once

#include "core/base/result.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace velmora {

class ConfigStore;
class LocalStore;
class PageService;
class ThemeManager;
class Clock;

// What the editor window needs from its surroundings. Hooks left empty
// disable the control that would use them.
struct EditorEnvironment
{
    ConfigStore *config = nullptr;                     // required: the user's editor settings
    ThemeManager *theme = nullptr;                     // the program's theme; null hides the choice
    std::function<void(const QString &path)> navigate; // this window's router
    std::function<void()> logout;
    std::function<void()> openProfile;
    std::function<void()> openSettings;
    // Opens a route in a new window (the preview); a failure says why.
    std::function<Status(const QString &path)> openWindow;
    LocalStore *localStore = nullptr; // last page, preview hand-off; required without a server project
    Clock *clock = nullptr;           // auto-save; null: the process clock
};

// Where the pages come from: a server project, or (no page service) the local store.
struct ProjectSource
{
    PageService *pages = nullptr;
    QString projectId;
};

} // namespace velmora
