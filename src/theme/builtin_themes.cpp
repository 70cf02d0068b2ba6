/*
 * Builds the list of built-in themes, most of them from compact rows of eight colours.
 * builtinThemes() sends each row through derive(), which starts from the hand-written light theme,
 * puts in the row's colours and computes the remaining shades by mixing them. The helpers take and
 * return "#RRGGBB" strings, so one derived colour can feed the next mix. Whether a theme is dark
 * is decided by its name alone, and that choice steers the shades, shadows, status and industrial
 * colours.
 */
#include "theme/builtin_themes.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The eight columns every built-in theme fixes; the rest is derived from them.
struct Palette
{
    // The rows in builtinThemes() fill these by position, so a change of order here would swap
    // colours without a compile error.
    const char *primary, *secondary, *accent, *background, *surface, *header, *text, *border;
};

QColor hex(const QString &s)
{
    // Only 6-digit #RRGGBB appear here; parse by hand so no 8-digit ambiguity can creep in.
    bool ok = false;
    const uint v = s.mid(1).toUInt(&ok, 16);
    // "#2196F3" is read as 0x2196F3 and splits into red 0x21 (33), green 0x96 (150) and blue 0xF3
    // (243). The "rgba(...)" tokens do not fit this form and must not be passed in.
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

QString toHex(const QColor &c)
{
    return c.name(QColor::HexRgb).toUpper();
}

// Moves each channel in a straight line from a to b: 0 gives a, 1 gives b, and values between stay
// within 0 to 255. For example "#1C2128" mixed 0.06 toward white takes red from 28 to 41.62,
// rounded to 42, and the whole colour becomes "#2A2E35".
QString mix(const QString &a, const QString &b, double towardB)
{
    const QColor ca = hex(a), cb = hex(b);
    auto ch = [towardB](int x, int y) { return int(std::lround(x + (y - x) * towardB)); };
    return toHex(QColor(ch(ca.red(), cb.red()), ch(ca.green(), cb.green()), ch(ca.blue(), cb.blue())));
}

double luminance(const QString &s)
{
    const QColor c = hex(s);
    // The weights add up to 1, so the result runs from 0 for black to 1 for white.
    return (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 255.0;
}

QString readableOn(const QString &background)
{
    // "#2196F3" comes to about 0.49 and gets white text; only clearly light backgrounds pass 0.62
    // and get the dark one.
    return luminance(background) > 0.62 ? QStringLiteral("#1F1F1F") : QStringLiteral("#FFFFFF");
}

IndustrialTokens lightIndustrial()
{
    return {"#2196F3", "#9E9E9E", "#F44336", "#2196F3", "#D97706", "#F44336", "#2196F3",
            "#D97706", "#F44336", "#4CAF50", "#9E9E9E", "#F44336", "#FF9800", "#0284C7"};
}

IndustrialTokens darkIndustrial()
{
    return {"#4A90D9", "#6B7785", "#FF5A52", "#4A90D9", "#F0A030", "#FF5A52", "#4A90D9",
            "#F0A030", "#FF5A52", "#52C41A", "#6B7785", "#FF5A52", "#FF9F43", "#38BDF8"};
}

ThemeTokens lightTheme()
{
    ThemeTokens t;
    t.primary = "#2196F3";
    t.secondary = "#4CAF50";
    t.accent = "#FF9800";
    t.background = "#F5F5F5";
    t.surface = "#FFFFFF";
    t.headerBackground = "#2196F3";
    t.elevated = "#FFFFFF";
    t.backDrop = "rgba(0, 0, 0, 0.3)";
    t.text = "#333333";
    t.textSecondary = "#666666";
    t.textTertiary = "#999999";
    t.textDisabled = "#8A8A8A";
    t.headerText = "#FFFFFF";
    t.border = "#CCCCCC";
    t.borderLight = "#E0E0E0";
    t.borderFocus = "#2196F3";
    t.button = {"#2196F3", "#1976D2", "#1565C0", "#FFFFFF"};
    t.controlButton = {"#FFFFFF", "#E3F2FD", "#2196F3", "#333333", "#CCCCCC"};
    t.status = {"#4CAF50", "#D97706", "#F44336", "#2196F3"};
    t.radius = {"2px", "4px", "8px", "12px"};
    t.shadow = {"0 2px 4px rgba(0, 0, 0, 0.1)",  "0 4px 8px rgba(0, 0, 0, 0.15)", "0 8px 16px rgba(0, 0, 0, 0.2)",
                "0 2px 8px rgba(0, 0, 0, 0.08)", "0 8px 32px rgba(0, 0, 0, 0.2)", "0 4px 12px rgba(0, 0, 0, 0.12)"};
    t.transition = {"0.2s ease", "0.3s ease", "0.5s ease",
                    "background-color 0.3s ease, color 0.3s ease, border-color 0.3s ease, box-shadow 0.3s ease"};
    t.industrial = lightIndustrial();
    return t;
}

ThemeTokens derive(const Palette &p, bool dark)
{
    // Radii and transitions are not touched below, so every derived theme shares them with the
    // light theme; derived light themes keep its shadows too.
    ThemeTokens t = lightTheme();
    // The row's colours have to be in t first, because the mixes further down read them from
    // there.
    t.primary = p.primary;
    t.secondary = p.secondary;
    t.accent = p.accent;
    t.background = p.background;
    t.surface = p.surface;
    t.headerBackground = p.header;
    t.text = p.text;
    t.border = p.border;
    // Dark themes lift raised areas slightly toward white, while light ones use pure white even
    // where the surface is not, as in "high-contrast".
    t.elevated = dark ? mix(t.surface, "#FFFFFF", 0.06) : QStringLiteral("#FFFFFF");
    t.backDrop = dark ? QStringLiteral("rgba(0, 0, 0, 0.5)") : QStringLiteral("rgba(0, 0, 0, 0.3)");
    // The weaker the text, the further it fades into the background. In "dark", "#E8EDF2" over
    // "#14181E" gives "#A8ADB2" at 0.3.
    t.textSecondary = mix(t.text, t.background, 0.3);
    t.textTertiary = mix(t.text, t.background, 0.5);
    t.textDisabled = mix(t.text, t.background, 0.6);
    t.headerText = readableOn(t.headerBackground);
    t.borderLight = mix(t.border, t.surface, 0.5);
    t.borderFocus = t.primary;
    // Hover and pressed shades go lighter in dark themes and darker in light ones, the pressed one
    // twice as far. In "dark" the primary "#4A90D9" hovers as "#609DDE".
    const QString edge = dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    t.button = {t.primary, mix(t.primary, edge, 0.12), mix(t.primary, edge, 0.24), readableOn(t.primary)};
    t.controlButton = {t.surface, mix(t.surface, t.primary, 0.15), t.primary, t.text, t.border};
    t.status = dark ? StatusTokens{"#52C41A", "#FAAD14", "#FF4D4F", t.primary}
                    : StatusTokens{"#4CAF50", "#D97706", "#F44336", t.primary};
    if (dark) {
        t.shadow = {"0 2px 4px rgba(0, 0, 0, 0.3)",  "0 4px 8px rgba(0, 0, 0, 0.35)", "0 8px 16px rgba(0, 0, 0, 0.4)",
                    "0 2px 8px rgba(0, 0, 0, 0.25)", "0 8px 32px rgba(0, 0, 0, 0.5)", "0 4px 12px rgba(0, 0, 0, 0.35)"};
    }
    t.industrial = dark ? darkIndustrial() : lightIndustrial();
    return t;
}

} // namespace

bool isDarkThemeName(const QString &name)
{
    // Each dark row of the table in builtinThemes() needs its name here, in the same case, or
    // derive() would give it light shades.
    static const QStringList dark = {"dark", "tech-dark-blue", "blue-dark", "green-tech"};
    return dark.contains(name);
}

QList<NamedTheme> builtinThemes()
{
    struct Row
    {
        const char *name;
        Palette palette;
    };
    static const Row rows[] = {
        {"dark", {"#4A90D9", "#5A6B7C", "#F0A030", "#14181E", "#1C2128", "#1C2128", "#E8EDF2", "#2E3540"}},
        {"high-contrast", {"#0066cc", "#009933", "#ff6600", "#ffffff", "#f8f8f8", "#0066cc", "#000000", "#000000"}},
        {"blue", {"#1976D2", "#1E8E85", "#FF9800", "#E3F2FD", "#FFFFFF", "#1976D2", "#1A237E", "#BBDEFB"}},
        {"tech-dark-blue", {"#0A2463", "#3E92CC", "#FFD166", "#0A1929", "#172A3A", "#172A3A", "#FFFFFF", "#2C3E50"}},
        {"tech-light-blue", {"#3B82F6", "#0F9488", "#F59E0B", "#F0F9FF", "#FFFFFF", "#3B82F6", "#1E293B", "#E2E8F0"}},
        {"blue-light", {"#4A90A4", "#7CB342", "#FF7043", "#F0F2F5", "#FFFFFF", "#4A90A4", "#2C3E50", "#D5D8DC"}},
        {"blue-dark", {"#5BA0B5", "#6C9BC0", "#F4A261", "#1A1D23", "#21252B", "#21252B", "#E0E6ED", "#333842"}},
        {"green-tech", {"#00B96B", "#36CFC9", "#FFC53D", "#0D1117", "#161B22", "#161B22", "#E6EDF3", "#2D3540"}},
        {"orange-warm", {"#B45D04", "#13C2C2", "#2F6FED", "#FFF7E6", "#FFFFFF", "#B45D04", "#3D2E1A", "#FFD8A8"}},
        {"enterprise", {"#1677FF", "#52C41A", "#FA8C16", "#F5F7FA", "#FFFFFF", "#1677FF", "#1F1F1F", "#D9D9D9"}},
    };
    QList<NamedTheme> out;
    out.append({QStringLiteral("light"), lightTheme()});
    for (const Row &r : rows) {
        const QString name = QString::fromLatin1(r.name);
        out.append({name, derive(r.palette, isDarkThemeName(name))});
        // Gives "enterprise-blue" the same tokens as "blue" and the place right after it. The new
        // entry holds its own copy of the tokens before append() can move the list's storage.
        if (name == QLatin1String("blue"))
            out.append({QStringLiteral("enterprise-blue"), out.last().tokens});
    }
    out.append({QStringLiteral("classic"), lightTheme()});
    return out;
}

} // namespace velmora
