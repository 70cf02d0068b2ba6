#pragma once

#include "theme/theme_tokens.h"

#include <QList>
#include <QStringList>

namespace velmora {

// The themes known to the program: the built-in ones plus any registered at run time.
class ThemeRegistry
{
public:
    ThemeRegistry();

    // Refuses an existing name unless `overrides` is set.
    bool registerTheme(const QString &name, const ThemeTokens &theme, bool overrides = false);
    // Built-in themes can't be removed.
    bool unregisterTheme(const QString &name);
    const ThemeTokens *get(const QString &name) const;
    bool contains(const QString &name) const { return get(name) != nullptr; }
    QStringList getNames() const;
    bool isBuiltin(const QString &name) const { return m_builtinNames.contains(name); }

private:
    QList<QPair<QString, ThemeTokens>> m_themes;
    QStringList m_builtinNames;
};

} // namespace velmora
