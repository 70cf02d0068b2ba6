#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Answers the current theme's colour for a token name ("primary", "text", ...).
// Implemented by the theme area; drawing only reads through it.
class ThemeTokenSource
{
public:
    virtual ~ThemeTokenSource() = default;
    virtual std::optional<QString> tokenColor(const QString &name) const = 0;
};

// Turns a stored colour property into a drawable colour string at draw time.
class ThemeColorResolver
{
public:
    static constexpr QLatin1StringView TOKEN_PREFIX{"@token:"};

    // "@token:name" → the theme colour with "FF" appended ("#00000000" when the
    // theme lacks it); a colour of an older built-in theme → its token's colour;
    // anything else unchanged.
    static QString resolve(const QString &stored, const ThemeTokenSource *source);

    // The token an older theme's colour stands for, when it is one.
    static std::optional<QString> legacyToken(const QString &stored);

    // The source used when a draw context is not given one: the application's theme.
    static void setApplicationSource(const ThemeTokenSource *source);
    static const ThemeTokenSource *applicationSource();
};

} // namespace velmora
