#pragma once

#include "core/base/result.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AuthState;
class DirectoryPluginLoader;
class MenuState;
class WindowContext;

// A named step of a window's start-up; a failure stops the start and shows
// the start-up error panel.
struct StartupStep
{
    QString name;
    std::function<Status(WindowContext &)> run;
};

// Process-wide hooks through which other areas give each window its session,
// menu store, plug-in loader and start-up steps. main() fills them before the
// first window opens; whatever stays empty gets a stand-in.
struct WindowServices
{
    // Created objects are parented to the context.
    std::function<AuthState *(WindowContext &)> createAuthState;
    std::function<MenuState *(WindowContext &)> createMenuState;
    std::function<std::unique_ptr<DirectoryPluginLoader>(WindowContext &)> createPluginLoader;
    // Run in order after the window's context exists and before its first navigation.
    std::vector<StartupStep> startupSteps;

    static WindowServices &instance();
};

} // namespace velmora
