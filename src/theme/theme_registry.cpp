/*
 * Holds the themes as one ordered list that is searched by name. The constructor copies in the
 * built-in set and notes those names, which is what later blocks their removal. Registering
 * replaces an entry in place or appends a new one, and getNames returns the names in list order.
 */
#include "theme/theme_registry.h"

#include "theme/builtin_themes.h"

#include <QDebug>

namespace velmora {

ThemeRegistry::ThemeRegistry()
{
    for (const NamedTheme &t : builtinThemes()) {
        m_themes.append({t.name, t.tokens});
        m_builtinNames.append(t.name);
    }
}

bool ThemeRegistry::registerTheme(const QString &name, const ThemeTokens &theme, bool overrides)
{
    for (auto &entry : m_themes) {
        if (entry.first == name) {
            if (!overrides) {
                qWarning().noquote() << "[Theme] Theme" << name
                                     << "already exists; register it with overrides set to replace it";
                return false;
            }
            // The entry keeps its position in getNames, and a replaced built-in theme still can't
            // be removed, because its name stays in m_builtinNames.
            entry.second = theme;
            return true;
        }
    }
    m_themes.append({name, theme});
    return true;
}

bool ThemeRegistry::unregisterTheme(const QString &name)
{
    if (isBuiltin(name)) {
        qWarning().noquote() << "[Theme] Built-in theme" << name << "can't be removed";
        return false;
    }
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        if (m_themes[i].first == name) {
            m_themes.removeAt(i);
            return true;
        }
    }
    return false;
}

// The pointer refers into m_themes, so don't keep it across a later registerTheme or
// unregisterTheme call.
const ThemeTokens *ThemeRegistry::get(const QString &name) const
{
    for (const auto &entry : m_themes)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

QStringList ThemeRegistry::getNames() const
{
    QStringList names;
    for (const auto &entry : m_themes)
        names.append(entry.first);
    return names;
}

} // namespace velmora
