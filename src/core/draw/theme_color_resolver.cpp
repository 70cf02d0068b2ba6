/*
 * Turns stored colour strings into the ones to draw with, reading theme colours from the
 * ThemeTokenSource the caller passes. A token reference is looked up by name, a plain colour is
 * first matched against a table of older theme colours, and whatever matches neither comes back as
 * it was. The application's source is only kept and handed out here; resolve() does not fall back
 * to it by itself.
 */
#include "core/draw/theme_color_resolver.h"

#include "core/draw/graphic_picture_cache.h"

#include <QHash>

namespace velmora {
namespace {

// Not owned: the object must stay alive until setApplicationSource replaces it.
const ThemeTokenSource *g_applicationSource = nullptr;

const QHash<QString, QString> &legacyColors()
{
    static const QHash<QString, QString> table = [] {
        const std::pair<const char *, const char *> groups[] = {
            {"primary", "2196f3 4a90d9 0066cc 1976d2 3b82f6 3e92cc 4a90a4 5ba0b5 00b96b fa8c16 1677ff 4fd2dd 6586ec "
                        "8aaafb 1d48c4"},
            {"text", "333333 e8edf2 1a237e 1e293b b8c4d9 e0e6ed e6edf3 3d2e1a 1f1f1f"},
            {"textSecondary", "666666 8b95a5 424242 64748b 5d6d7e 9aa3b0 8b949e 6b5840 595959"},
            {"surface", "f5f5f5 1c2128 f8f8f8 f0f9ff 172a3a f0f2f5 21252b 161b22 fff7e6 f5f7fa"},
            {"border", "cccccc 2e3540 bbdefb e2e8f0 2c3e50 d5d8dc 333842 2d3540 ffd8a8 d9d9d9"},
            {"accent", "235fa7 2cf7fe 1f33a2 d3e1f8"},
        };
        QHash<QString, QString> out;
        for (const auto &[token, colors] : groups) {
            const QStringList list = QString::fromLatin1(colors).split(QLatin1Char(' '));
            // Keys are lower case without '#', the form legacyToken looks up; a colour listed
            // twice would keep the token inserted last.
            for (const QString &c : list)
                out.insert(c, QString::fromLatin1(token));
        }
        return out;
    }();
    return table;
}

QString withOpaqueAlpha(const QString &color)
{
    // A theme colour given as "#RRGGBB" is stored-colour form once "FF" follows.
    return color.size() == 7 && color.startsWith(QLatin1Char('#')) ? color + QLatin1String("FF") : color;
}

} // namespace

std::optional<QString> ThemeColorResolver::legacyToken(const QString &stored)
{
    if (!stored.startsWith(QLatin1Char('#')) || (stored.size() != 7 && stored.size() != 9))
        return std::nullopt;
    // Only the six colour digits count, so "#2196F3" and "#2196F3FF" both look up "2196f3" and
    // give "primary".
    const auto it = legacyColors().constFind(stored.mid(1, 6).toLower());
    if (it == legacyColors().constEnd())
        return std::nullopt;
    return *it;
}

QString ThemeColorResolver::resolve(const QString &stored, const ThemeTokenSource *source)
{
    if (stored.startsWith(TOKEN_PREFIX)) {
        const QString name = stored.mid(TOKEN_PREFIX.size());
        const auto color = source ? source->tokenColor(name) : std::nullopt;
        return color ? withOpaqueAlpha(*color) : QStringLiteral("#00000000");
    }
    if (source) {
        // An old page's theme colour follows the theme; without a theme it keeps
        // its own colour rather than vanishing.
        if (const auto token = legacyToken(stored))
            if (const auto color = source->tokenColor(*token))
                return withOpaqueAlpha(*color);
    }
    return stored;
}

void ThemeColorResolver::setApplicationSource(const ThemeTokenSource *source)
{
    g_applicationSource = source;
    // Comes after the pointer is stored, so that anything this call triggers already sees the new
    // source.
    GraphicPictureCache::themeChanged();
}

const ThemeTokenSource *ThemeColorResolver::applicationSource()
{
    return g_applicationSource;
}

} // namespace velmora
