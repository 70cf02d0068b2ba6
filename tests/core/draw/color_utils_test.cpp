/*
 * Checks the colour helpers from plain arithmetic up to theme lookup. A table of parameterised
 * cases covers the functions that answer text, and separate tests cover parsing, HSL conversion,
 * the stored eight-digit form and the resolver. Stored colours carry their alpha last, and the
 * resolver turns a token or an old theme's fixed colour into such a stored colour with the help of
 * a token source.
 */
#include "core/draw/color_utils.h"
#include "core/draw/theme_color_resolver.h"

#include <gtest/gtest.h>

#include <QHash>

namespace velmora {
namespace {

// One call and the text it must give. The call is a function so that it runs inside the test and
// not while the table is built. The name also becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct StringCase
{
    const char *name;
    std::function<QString()> call;
    const char *expected;
};

class ColorUtilsStrings : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(ColorUtilsStrings, GivesExpectedText)
{
    EXPECT_EQ(GetParam().call(), QString::fromUtf8(GetParam().expected)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    All, ColorUtilsStrings,
    ::testing::Values(
        StringCase{"rgbToHexUpperCase", [] { return ColorUtils::rgbToHex(255, 10, 171); }, "#FF0AAB"},
        StringCase{"lightenRedHalfRoundsUp", [] { return ColorUtils::lightenColor("#FF0000", 0.5); }, "#FF8080"},
        StringCase{"lightenClamps", [] { return ColorUtils::lightenColor("#F0F0F0", 0.2); }, "#FFFFFF"},
        StringCase{"lightenUnparsableUnchanged", [] { return ColorUtils::lightenColor("#FF000080", 0.2); },
                   "#FF000080"},
        StringCase{"darkenIsNegativeLighten", [] { return ColorUtils::darkenColor("#808080", 0.1); }, "#676767"},
        StringCase{"darkenClampsAtZero", [] { return ColorUtils::darkenColor("#101010", 0.5); }, "#000000"},
        StringCase{"hexToRgbaClampsAlpha", [] { return ColorUtils::hexToRgba("#0A0B0C", 1.7); }, "rgba(10, 11, 12, 1)"},
        StringCase{"hexToRgbaFraction", [] { return ColorUtils::hexToRgba("0a0b0c", 0.25); }, "rgba(10, 11, 12, 0.25)"},
        StringCase{"adjustBrightnessUp", [] { return ColorUtils::adjustBrightness("#808080", 0.1); }, "#9A9A9A"},
        StringCase{"adjustBrightnessClamps", [] { return ColorUtils::adjustBrightness("#808080", 2); }, "#FFFFFF"},
        StringCase{"mixHalfway", [] { return ColorUtils::mixColors("#000000", "#FFFFFF", 0.5); }, "#808080"},
        StringCase{"mixUnparsableGivesFirst", [] { return ColorUtils::mixColors("#123456", "nope", 0.5); }, "#123456"},
        StringCase{"contrastGrey128IsWhite", [] { return ColorUtils::getContrastColor("#808080"); }, "#FFFFFF"},
        StringCase{"contrastGrey129IsBlack", [] { return ColorUtils::getContrastColor("#818181"); }, "#000000"},
        StringCase{"contrastUnparsableIsBlack", [] { return ColorUtils::getContrastColor("red"); }, "#000000"},
        StringCase{"towardsWhiteFloors", [] { return ColorUtils::lightenTowardsWhite("#000000", 50); },
                   "rgb(127, 127, 127)"},
        StringCase{"towardsBlackFloors", [] { return ColorUtils::darkenTowardsBlack("#FFFFFF", 25); },
                   "rgb(191, 191, 191)"},
        StringCase{"rgbaStringForm",
                   [] {
                       return ColorUtils::toRgbaString({1, 2, 3, 0.5});
                   },
                   "rgba(1, 2, 3, 0.5)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ColorUtils, HexToRgbAcceptsOnlySixDigits)
{
    EXPECT_EQ(ColorUtils::hexToRgb("#aBcDeF"), (Rgb{171, 205, 239}));
    EXPECT_EQ(ColorUtils::hexToRgb("abcdef"), (Rgb{171, 205, 239}));
    // The wrong inputs are short form, alpha digits, a letter outside the hex range, nothing at
    // all, and a lone hash.
    for (const char *bad : {"#abc", "#abcdef00", "#abcdeg", "", "#"})
        EXPECT_FALSE(ColorUtils::hexToRgb(bad)) << bad;
}

TEST(ColorUtils, HslRoundTripsThroughRgb)
{
    // Grey and black have equal channels, where the usual hue and saturation formulas would divide
    // by zero.
    for (const Rgb &c : {Rgb{255, 0, 0}, Rgb{12, 200, 99}, Rgb{128, 128, 128}, Rgb{0, 0, 0}}) {
        const Hsl hsl = ColorUtils::rgbToHsl(c.r, c.g, c.b);
        // The way back must hit the exact integers, so HSL values may not be rounded too coarsely
        // in between.
        EXPECT_EQ(ColorUtils::hslToRgb(hsl.h, hsl.s, hsl.l), c);
    }
}

TEST(ColorUtils, ParseColorReadsTheThreeForms)
{
    EXPECT_EQ(ColorUtils::parseColor("#102030"), (Rgba{16, 32, 48, 1}));
    EXPECT_EQ(ColorUtils::parseColor("rgb(1, 2, 3)"), (Rgba{1, 2, 3, 1}));
    EXPECT_EQ(ColorUtils::parseColor("rgba(1,2,3,0.4)"), (Rgba{1, 2, 3, 0.4}));
    // Eight digits are refused here, although parseStoredColor below accepts them.
    for (const char *bad : {"rgb(1,2)", "hsl(1,2,3)", "#10203040", "rgba(1,2,3,x)"})
        EXPECT_FALSE(ColorUtils::parseColor(bad)) << bad;
}

TEST(StoredColor, EightDigitHexHasAlphaLast)
{
    // QColor's own parser would read this as alpha 0x11 and red 0x22.
    const auto c = parseStoredColor("#112233CC");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->red(), 0x11);
    EXPECT_EQ(c->green(), 0x22);
    EXPECT_EQ(c->blue(), 0x33);
    EXPECT_EQ(c->alpha(), 0xCC);
}

TEST(StoredColor, ReadsEveryStoredForm)
{
    // The short form doubles each digit, so #abc is aa, bb, cc. A fractional alpha is scaled to
    // 255: 0.2 × 255 = 51.
    const struct
    {
        const char *text;
        QColor expected;
    } cases[] = {
        {"#abcdef", QColor(0xab, 0xcd, 0xef, 255)}, {"#abc", QColor(0xaa, 0xbb, 0xcc, 255)},
        {"transparent", QColor(0, 0, 0, 0)},        {"rgba(0, 0, 0, 0.2)", QColor(0, 0, 0, 51)},
        {"rgb(10,20,30)", QColor(10, 20, 30)},      {"red", QColor(255, 0, 0)},
    };
    for (const auto &c : cases) {
        const auto parsed = parseStoredColor(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->rgba(), c.expected.rgba()) << c.text;
    }
    // A token reference is not a colour by itself; it has to go through the resolver first.
    for (const char *bad : {"", "#12345", "@token:primary", "url(javascript:1)", "#GGGGGG"})
        EXPECT_FALSE(parseStoredColor(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(toStoredColor(QColor(1, 2, 3, 4)), QStringLiteral("#01020304"));
}

class MapTokens : public ThemeTokenSource
{
public:
    QHash<QString, QString> colors;
    // An unknown name answers nullopt rather than an empty text, so the resolver can tell a
    // missing token from a defined one.
    std::optional<QString> tokenColor(const QString &name) const override
    {
        const auto it = colors.constFind(name);
        return it == colors.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

TEST(ThemeColorResolver, ResolvesTokensAndOldThemeColours)
{
    MapTokens theme;
    theme.colors = {{"primary", "#123456"}, {"text", "#EEEEEE"}};
    // Results are always eight digits, so six-digit values gain FF. A missing token behind a
    // reference gives full transparency since there is no colour to fall back on, while an old
    // theme colour can fall back on itself.
    const struct
    {
        const char *stored;
        const char *expected;
    } cases[] = {
        {"@token:primary", "#123456FF"}, {"@token:missing", "#00000000"},
        {"#333333FF", "#EEEEEEFF"}, // an old theme's text colour follows the theme
        {"#2196F3", "#123456FF"},   // case-insensitive, six digits too
        {"#FF0000FF", "#FF0000FF"}, // an explicit colour stays
        {"#666666FF", "#666666FF"}, // its token (textSecondary) is missing: keep it visible
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThemeColorResolver::resolve(QString::fromLatin1(c.stored), &theme), QString::fromLatin1(c.expected))
            << c.stored;
    // Without a token source an old theme colour is left as stored.
    EXPECT_EQ(ThemeColorResolver::resolve("#333333FF", nullptr), QStringLiteral("#333333FF"));
}

} // namespace
} // namespace velmora
