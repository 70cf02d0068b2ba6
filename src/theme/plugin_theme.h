#pragma once

#include "theme/theme_tokens.h"

namespace velmora {

class ThemeManager;

inline constexpr const char *FOLLOW_SYSTEM_THEME = "follow-system";

// How a graphic with its own "theme" property is coloured.
struct PluginThemeResolution
{
    QString resolvedTheme;
    ThemeCssVars themeStyles; // empty when the graphic inherits the global variables
    bool isDark = false;
};

// Mode of a graphic theme value: classic counts as light, enterprise-blue as dark.
QString pluginThemeMode(const QString &value);

PluginThemeResolution usePluginTheme(const ThemeManager &manager, const QString &graphicTheme);

} // namespace velmora
