/*
 * Resolves a graphic's theme value: an empty or follow-system value takes the global theme's mode,
 * and a named one gets its own CSS variables from the ThemeManager.
 */
#include "theme/plugin_theme.h"

#include "theme/theme_manager.h"

namespace velmora {

QString pluginThemeMode(const QString &value)
{
    if (value == QLatin1String("dark") || value == QLatin1String("enterprise-blue"))
        return QStringLiteral("dark");
    return QStringLiteral("light");
}

PluginThemeResolution usePluginTheme(const ThemeManager &manager, const QString &graphicTheme)
{
    const QString value = graphicTheme.isEmpty() ? QString::fromLatin1(FOLLOW_SYSTEM_THEME) : graphicTheme;
    PluginThemeResolution r;
    if (value == QLatin1String(FOLLOW_SYSTEM_THEME)) {
        const bool globalDark = manager.getThemeMode(manager.getCurrentThemeName()) == QLatin1String("dark");
        // The global theme's name is reduced to its mode, so "green-tech" resolves to "dark", and
        // themeStyles stays empty.
        r.resolvedTheme = globalDark ? QStringLiteral("dark") : QStringLiteral("light");
        r.isDark = globalDark;
        return r;
    }
    r.resolvedTheme = value;
    r.themeStyles = manager.getThemeCssVars(value);
    r.isDark = pluginThemeMode(value) == QLatin1String("dark");
    return r;
}

} // namespace velmora
