#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace velmora {

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb &) const = default;
};

struct Rgba
{
    int r = 0;
    int g = 0;
    int b = 0;
    double a = 1;
    bool operator==(const Rgba &) const = default;
};

struct Hsl
{
    double h = 0; // 0..1
    double s = 0; // 0..1
    double l = 0; // 0..1
};

// Colour arithmetic used by the drawing toolkit. Hex in and out is "#RRGGBB";
// results that must match the web client's numbers round like JavaScript.
class ColorUtils
{
public:
    static QString rgbToHex(int r, int g, int b);
    static std::optional<Rgb> hexToRgb(const QString &hex);
    static Hsl rgbToHsl(int r, int g, int b);
    static Rgb hslToRgb(double h, double s, double l);
    static QString lightenColor(const QString &hex, double amount);
    static QString darkenColor(const QString &hex, double amount);
    static QString hexToRgba(const QString &hex, double alpha);
    static QString adjustBrightness(const QString &hex, double amount);
    static QString mixColors(const QString &first, const QString &second, double ratio);
    static QString getContrastColor(const QString &hex);
    static std::optional<Rgba> parseColor(const QString &text);
    static QString toRgbaString(const Rgba &color);
    static QString toRgbString(const Rgb &color);
    static QString lightenTowardsWhite(const QString &hex, double percent);
    static QString darkenTowardsBlack(const QString &hex, double percent);
};

// Reads a stored colour: "#RRGGBBAA" (alpha last), "#RRGGBB", "#RGB", "rgb(...)",
// "rgba(...)", "transparent" or a CSS colour name. Never hands an 8-digit hex
// to QColor's parser, which would read it as #AARRGGBB. Theme tokens are not
// colours here: resolve them first (ThemeColorResolver).
std::optional<QColor> parseStoredColor(const QString &text);

// Like parseStoredColor, with a fallback for unreadable text.
QColor storedColorOr(const QString &text, const QColor &fallback);

// True for "transparent", "#00000000" and any colour whose alpha is 0.
bool isTransparentColor(const QString &text);

// "#RRGGBBAA" form of a colour, upper case.
QString toStoredColor(const QColor &color);

} // namespace velmora
