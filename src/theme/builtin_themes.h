#pragma once

#include "theme/theme_tokens.h"

#include <QList>

namespace velmora {

struct NamedTheme
{
    QString name;
    ThemeTokens tokens;
};

// The themes shipped with the program, in their documented order.
QList<NamedTheme> builtinThemes();

// Names whose mode is dark; every other name counts as light.
bool isDarkThemeName(const QString &name);

inline constexpr const char *DEFAULT_THEME_NAME = "dark";

} // namespace velmora
