/*
 * Exercises ThemeManager from the stored theme name to the colours that come out of it, then the
 * plugin theme resolution, palette and style sheet that build on the same tokens. Tests about
 * persistence hand the manager a FakeStorage, whose read and write callbacks can be made to fail;
 * the others construct it without storage. Within a test the order of calls matters, because the
 * current theme, the registry and the cached colours all live in the one manager.
 */
#include "theme/plugin_theme.h"
#include "theme/theme_applier.h"
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// In-memory stand-in for the "scada-editor-theme" entry.
struct FakeStorage
{
    // Empty until something is written, which lets a test tell an untouched entry from a stored
    // name.
    std::optional<QString> value;
    bool failReads = false;
    bool failWrites = false;

    // Both callbacks capture this, so the fake must outlive the manager that uses them. The tests
    // declare the fake first, which makes it the last of the two to be destroyed.
    ThemeStorage storage()
    {
        return {[this]() -> std::optional<QString> {
                    if (failReads)
                        return std::nullopt;
                    // An entry never written reads as an empty string; nullopt is kept for a read
                    // that failed.
                    return value.value_or(QString());
                },
                [this](const QString &v) {
                    if (failWrites)
                        return false;
                    value = v;
                    return true;
                }};
    }
};

} // namespace

TEST(ThemeManager, StartsFromStoredKnownNameElseDark)
{
    struct Case
    {
        const char *stored;
        bool failRead;
        const char *expected;
    };
    // An unknown name, an empty one and a failed read all end at dark. The last row stores the
    // valid name light, so only the read failure can explain its result.
    const Case cases[] = {
        {"light", false, "light"},        {"green-tech", false, "green-tech"},
        {"no-such-theme", false, "dark"}, {"", false, "dark"},
        {"light", true, "dark"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored '" << c.stored << "'" << (c.failRead ? ", unreadable" : ""));
        FakeStorage fake;
        fake.value = QString::fromLatin1(c.stored);
        fake.failReads = c.failRead;
        ThemeManager manager(fake.storage());
        EXPECT_EQ(manager.getCurrentThemeName(), QLatin1String(c.expected)) << c.stored;
        // The variables must already be applied by the constructor, as no setTheme call has been
        // made.
        EXPECT_EQ(manager.appliedVariables().value("--background"), manager.getCurrentTheme().background);
    }
}

TEST(ThemeManager, UnknownNameBecomesDarkAndIsStored)
{
    FakeStorage fake;
    ThemeManager manager(fake.storage());
    manager.setTheme("light");
    manager.setTheme("purple-rain");
    EXPECT_EQ(manager.getCurrentThemeName(), QStringLiteral("dark"));
    // The fallback name is what gets saved, not purple-rain, so the next start reads a known
    // theme.
    EXPECT_EQ(fake.value, QStringLiteral("dark"));
}

TEST(ThemeManager, WriteFailureStillSwitchesTheme)
{
    FakeStorage fake;
    fake.failWrites = true;
    ThemeManager manager(fake.storage());
    // The write callback returns false here, yet the switch must still take effect in memory.
    manager.setTheme("blue");
    EXPECT_EQ(manager.getCurrentThemeName(), QStringLiteral("blue"));
}

TEST(ThemeManager, SubscriberCalledAtOnceThenOnChangeUntilUnsubscribed)
{
    ThemeManager manager;
    QStringList seen;
    auto unsubscribe = manager.subscribe([&](const QString &name, const ThemeTokens &) { seen.append(name); });
    manager.setTheme("light");
    unsubscribe();
    manager.setTheme("blue");
    // The dark entry comes from the call made during subscribe itself, light from the first
    // switch; blue arrives after unsubscribing and is not recorded.
    EXPECT_EQ(seen, (QStringList{"dark", "light"}));
}

TEST(ThemeManager, RegistryKeepsBuiltinsAndRefusesSilentOverride)
{
    ThemeManager manager;
    ThemeTokens custom = manager.getCurrentTheme();
    custom.primary = "#123456";
    // Without the third argument a name already taken is refused and the registered tokens stay as
    // they were, which the next check confirms through the primary colour.
    EXPECT_FALSE(manager.registry().registerTheme("light", custom));
    EXPECT_EQ(manager.registry().get("light")->primary, QStringLiteral("#2196F3"));
    EXPECT_TRUE(manager.registry().registerTheme("light", custom, true));
    EXPECT_EQ(manager.registry().get("light")->primary, QStringLiteral("#123456"));
    // A built-in theme cannot be removed, while plant-night, added at run time, can.
    EXPECT_FALSE(manager.registry().unregisterTheme("dark"));
    EXPECT_TRUE(manager.registry().registerTheme("plant-night", custom));
    EXPECT_TRUE(manager.registry().unregisterTheme("plant-night"));
}

TEST(ThemeManager, EveryThemeDefinesEveryToken)
{
    ThemeManager manager;
    const QStringList names = manager.getAvailableThemeNames();
    for (const char *n : {"light", "dark", "high-contrast", "blue", "tech-dark-blue", "tech-light-blue", "blue-light",
                          "blue-dark", "green-tech", "orange-warm", "enterprise", "classic", "enterprise-blue"})
        EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
    for (const QString &name : names) {
        const ThemeCssVars vars = manager.getThemeCssVars(name);
        // The count is exact, so adding or removing a CSS variable means changing this number as
        // well.
        EXPECT_EQ(vars.size(), 57) << name.toStdString();
        for (auto it = vars.constBegin(); it != vars.constEnd(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << name.toStdString() << " " << it.key().toStdString();
    }
    // These names are aliases in effect: each must yield the same variables as its partner, so a
    // colour changed in one has to change in both.
    EXPECT_EQ(manager.getThemeCssVars("classic"), manager.getThemeCssVars("light"));
    EXPECT_EQ(manager.getThemeCssVars("enterprise-blue"), manager.getThemeCssVars("blue"));
    EXPECT_EQ(manager.getThemeCssVars("dark").value("--surface"), QStringLiteral("#1C2128"));
}

TEST(ThemeManager, ModesAndReadBackCache)
{
    ThemeManager manager;
    // The comparison includes order, so this list also fixes the sequence in which dark themes are
    // returned.
    EXPECT_EQ(manager.getDarkThemes(), (QStringList{"dark", "tech-dark-blue", "blue-dark", "green-tech"}));
    EXPECT_EQ(manager.getThemeMode("enterprise-blue"), QStringLiteral("light"));
    manager.setTheme("light");
    EXPECT_EQ(manager.getThemeColor("warning"), QStringLiteral("#D97706"));
    EXPECT_EQ(manager.getIndustrialColor("alarmMinor"), QStringLiteral("#0284C7"));
    // A replaced theme of the same name is only seen after the cache is invalidated.
    ThemeTokens changed = manager.getCurrentTheme();
    changed.primary = "#000001";
    manager.registry().registerTheme("light", changed, true);
    // Applying the theme again does not refresh the cached colours: primary still reads #2196F3
    // although the registry now holds #000001. Only the invalidation below makes the new value
    // visible.
    manager.applyThemeToDOM();
    EXPECT_EQ(manager.getThemeColor("primary"), QStringLiteral("#2196F3"));
    manager.invalidateThemeCache();
    EXPECT_EQ(manager.getThemeColor("primary"), QStringLiteral("#000001"));
}

TEST(PluginTheme, ResolvesAgainstGlobalMode)
{
    ThemeManager manager;
    struct Case
    {
        const char *global;
        const char *graphic;
        const char *resolved;
        bool isDark;
        bool ownVars;
    };
    // Both follow-system and an empty name take the mode of the global theme, not its name:
    // green-tech is dark, so the result is dark, with no variables of its own. An explicit name is
    // kept and brings its own variables, even when it is an alias such as classic.
    const Case cases[] = {
        {"dark", "light", "light", false, true},
        {"green-tech", "follow-system", "dark", true, false},
        {"green-tech", "", "dark", true, false},
        {"light", "follow-system", "light", false, false},
        {"light", "enterprise-blue", "enterprise-blue", true, true},
        {"dark", "classic", "classic", false, true},
    };
    for (const Case &c : cases) {
        manager.setTheme(c.global);
        const PluginThemeResolution r = usePluginTheme(manager, c.graphic);
        EXPECT_EQ(r.resolvedTheme, QLatin1String(c.resolved)) << c.global << "/" << c.graphic;
        EXPECT_EQ(r.isDark, c.isDark) << c.global << "/" << c.graphic;
        EXPECT_EQ(!r.themeStyles.isEmpty(), c.ownVars) << c.global << "/" << c.graphic;
    }
    manager.setTheme("dark");
    EXPECT_EQ(usePluginTheme(manager, "light").themeStyles.value("--background"), QStringLiteral("#F5F5F5"));
}

TEST(ThemeApplier, PaletteReadsTokenColours)
{
    ThemeManager manager;
    const QPalette p = paletteFromTokens(*manager.registry().get("light"));
    // Window takes the light theme's background colour, and Highlight has the value of its primary
    // colour, #2196F3.
    EXPECT_EQ(p.color(QPalette::Window), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(p.color(QPalette::Highlight), QColor(0x21, 0x96, 0xF3));
    const QString qss = styleSheetFromTokens(*manager.registry().get("dark"));
    // This catches a placeholder such as %1 left unfilled, and it also means the style sheet
    // cannot contain percentages.
    EXPECT_FALSE(qss.contains(QLatin1Char('%')));
    EXPECT_TRUE(qss.contains(QLatin1String("#1C2128")));
}
