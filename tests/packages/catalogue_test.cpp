// The catalogue beyond the basic types: every type registers with its
// defaults and both message tables, survives save and load, and paints in a
// light and a dark theme; then the behaviour particular to the live types.
#include "core/base/virtual_clock.h"
#include "core/draw/graphic_painter.h"
#include "core/graphics/graphic_clock.h"
#include "core/draw/theme_color_resolver.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/library_icons.h"
#include "core/graphics/plugin_categories.h"
#include "core/graphics/plugin_definition.h"
#include "packages/plugins/basic/datetime/datetime_plugin.h"
#include "packages/plugins/builtin_plugins.h"
#include "packages/plugins/common/time_text.h"
#include "packages/plugins/form/checkbox/checkbox_plugin.h"
#include "packages/plugins/form/input/input_plugin.h"
#include "packages/plugins/other/countdown/countdown_plugin.h"
#include "packages/plugins/other/flipper_number/flipper_number_plugin.h"
#include "packages/plugins/other/number/number_plugin.h"
#include "packages/plugins/chart/trend_chart/trend_chart_plugin.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/system/navigation_button/navigation_button_plugin.h"
#include "packages/plugins/system/state_variable/state_variable_plugin.h"
#include "packages/plugins/system/tag_variable/tag_variable_plugin.h"

#include "golden_image.h"

#include "core/i18n/message_catalog.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QPainter>

namespace velmora {
namespace {

// QStringLiteral builds its string at compile time, so the macro has to expand to a string
// literal; a path held in a variable would not compile here.
const QString GOLDEN_DIR = QStringLiteral(VELMORA_PACKAGES_GOLDEN_DIR);

// Theme tokens backed by a plain map, so a test decides exactly which names exist. A name that is
// not in the map yields nullopt, not some default colour, which leaves the choice of a fallback to
// whoever asked.
class MapTheme : public ThemeTokenSource
{
public:
    explicit MapTheme(QHash<QString, QString> colors) : m_colors(std::move(colors)) {}
    std::optional<QString> tokenColor(const QString &name) const override
    {
        const auto it = m_colors.constFind(name);
        return it == m_colors.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

private:
    QHash<QString, QString> m_colors;
};

// One look to paint in. The page colour is kept apart from the tokens because the tests use it
// twice: paintOn fills the image with it, and changedPixels counts what differs from it.
struct Theme
{
    const char *name;
    QColor page;
    MapTheme tokens;
};

// The theme is built on first use and then lives until the program ends. That matters because
// paintOn hands the paint context a pointer to its tokens, and the tests keep pointers to the
// whole theme in their loops.
const Theme &lightTheme()
{
    static const Theme t{"light", QColor("#F4F6F9"),
                         MapTheme({{"primary", "#1677FF"}, {"text", "#1F2937"}, {"textSecondary", "#6B7280"},
                                   {"surface", "#FFFFFF"}, {"border", "#C9D1DC"}, {"accent", "#13C2C2"}})};
    return t;
}

const Theme &darkTheme()
{
    static const Theme t{"dark", QColor("#0D1117"),
                         MapTheme({{"primary", "#2F81F7"}, {"text", "#E6EDF3"}, {"textSecondary", "#8B949E"},
                                   {"surface", "#161B22"}, {"border", "#30363D"}, {"accent", "#3FB950"}})};
    return t;
}

// Paints the graphic with a 10 pixel margin on each side, so a border or shadow that reaches
// outside its bounds still shows: a 120 x 40 graphic gives a 140 x 60 image. It moves the graphic
// to (10, 10) and leaves it there, so a caller comparing saved state has to take its snapshot
// after the first call.
QImage paintOn(BaseGraphic &graphic, const Theme &theme)
{
    const QSizeF size = graphic.getSize();
    QImage img = testing::blankImage(int(size.width()) + 20, int(size.height()) + 20, theme.page);
    graphic.setPosition(10, 10);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintContext ctx(painter);
    // The tokens go on this one context, not on the application-wide source, so two themes can be
    // painted in turn with nothing to restore afterwards.
    ctx.setTokenSource(&theme.tokens);
    GraphicPainter().paint(ctx, graphic);
    return img;
}

// Counts the pixels that differ at all from the background, antialiased edges included. An image
// on which nothing was drawn gives 0, provided the background is the colour the image was filled
// with.
int changedPixels(const QImage &img, const QColor &background)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) != background;
    return n;
}

// Every built-in type but the six with their own golden images (builtin_plugins_test.cpp).
std::vector<PluginDefinition> catalogueBeyondBasic()
{
    static const QStringList covered{"button", "image", "label", "naive-button", "shape", "textbox"};
    std::vector<PluginDefinition> out;
    // Moving the entries out relies on the call handing over a list of its own. Were it ever to
    // return a reference to a shared list, this loop would leave emptied definitions behind for
    // the next caller.
    for (PluginDefinition &d : builtinPluginDefinitions())
        if (!covered.contains(d.type))
            out.push_back(std::move(d));
    return out;
}

// Returns the part of the display name key before its first dot, which is the name of the type's
// table within each locale: a key "abc.label" gives "abc". Without a key the result is empty, the
// table lookup then finds nothing, and the label checks fail.
QString messageKeyOf(const PluginDefinition &d)
{
    return d.capabilityDescriptor.value(QLatin1String("displayNameKey")).toString().section(QLatin1Char('.'), 0, 0);
}

// The registries every built-in type registers into, with the built-in types in them.
struct BuiltinTypes
{
    // The order of these members is part of how the struct works, since members are initialised in
    // the order they are declared. The registrar is built from the four registries above it, so
    // they have to exist first.
    GraphicFactory factory;
    CapabilityRegistry capabilities;
    ConfigTemplateManager templates;
    GraphicComponentRegistry components;
    PluginRegistrar registrar{{factory, capabilities, templates, components}};
    // Merely creating a BuiltinTypes runs the whole registration through this initialiser, so it
    // has to stay last. The result holds the names of the registered types, which the listing test
    // uses to tell built-in entries from others.
    const QStringList registered = registerBuiltinPlugins(registrar);
};

TEST(Catalogue, EveryTypeRegistersWithDefaultsLabelsAndItsLibraryTab)
{
    const auto definitions = catalogueBeyondBasic();
    // With an empty list the loop below would run no checks and the test would pass, so this has
    // to stop it.
    ASSERT_FALSE(definitions.empty());
    for (const PluginDefinition &d : definitions) {
        SCOPED_TRACE(d.type.toStdString());
        // A definition without a version falls back to the empty string here and fails like one
        // with the wrong version.
        EXPECT_EQ(d.version.value_or(QString()), QStringLiteral("0.1.0"));
        EXPECT_GT(d.defaultWidth, 0);
        EXPECT_GT(d.defaultHeight, 0);
        // The primary category is stored in the definition but has to agree with the one derived
        // from its category; the library test further down finds a type's tab by the stored one.
        EXPECT_EQ(d.primaryCategory, primaryCategoryOf(d.category));
        EXPECT_TRUE(std::any_of(secondaryCategories().begin(), secondaryCategories().end(),
                                [&](const SecondaryCategory &c) { return c.id == d.category; }));
        // This is an ASSERT because front() below must not be called on an empty list.
        ASSERT_FALSE(d.schema.fields.empty());
        if (d.category == QLatin1String("system")) {
            EXPECT_EQ(d.schema.fields.front().name, QStringLiteral("theme"));
        }
        // The same key picks the table in both languages. From here on each check names the locale
        // in its message, because the trace above only gives the type.
        const QString key = messageKeyOf(d);
        for (const char *locale : {"en-US", "zh-CN"}) {
            const QJsonObject table = d.locales.value(QLatin1String(locale)).value(key).toObject();
            EXPECT_FALSE(table.value(QLatin1String("label")).toString().isEmpty()) << locale;
            EXPECT_FALSE(table.value(QLatin1String("panelTitle")).toString().isEmpty()) << locale;
            const QJsonObject labels = table.value(QLatin1String("properties")).toObject();
            for (const PanelField &field : d.schema.fields) {
                // The skip leaves out both checks below, so a theme field needs neither a label in
                // the plugin's tables nor an entry in its default properties.
                if (field.name == QLatin1String("theme")) // labelled by the application's own table
                    continue;
                EXPECT_TRUE(labels.contains(field.name)) << locale << " lacks " << field.name.toStdString();
                EXPECT_TRUE(d.defaultProps.contains(field.name)) << "no default for " << field.name.toStdString();
            }
        }
    }
}

// The component library names its categories from the message tables; a missing entry shows the raw id.
TEST(Catalogue, EveryCategoryOfTheLibraryHasItsNameInBothLanguages)
{
    // The catalogue is one instance shared by the whole process, so the locale set in the loop
    // would leak into tests that run later. The locale is therefore remembered here and put back
    // at the end. The checks in between are EXPECTs, so a failure does not jump over that last
    // line.
    MessageCatalog &catalog = MessageCatalog::instance();
    catalog.loadBuiltinTables();
    const QString before = catalog.getLocale();
    for (const char *locale : {"en-US", "zh-CN"}) {
        catalog.setLocale(QLatin1String(locale));
        for (const PluginDefinition &d : builtinPluginDefinitions()) {
            // Two names are needed per type, one for its section and one for its tab: a type in
            // category "system" asks for "category.system", and its primary category goes after
            // "editor.library.".
            const QStringList keys{QStringLiteral("category.") + d.category,
                                   QStringLiteral("editor.library.") + d.primaryCategory};
            for (const QString &key : keys) {
                // The catalogue answers with the key itself when it has no entry, so a result
                // equal to the key is how a missing name is recognised.
                EXPECT_NE(catalog.translate(key), key) << locale << " lacks " << key.toStdString();
            }
        }
    }
    catalog.setLocale(before);
}

// Takes each type through the whole path a user would: found in the library, created, changed,
// saved, loaded and painted. The picture is made from the reloaded graphic, so a property lost on
// the way can show there too.
TEST(Catalogue, EveryTypeSurvivesSaveAndLoadAndPaintsInBothThemes)
{
    // The bundled fonts are installed before anything is painted, so text does not depend on the
    // fonts of the machine running the test.
    testing::installBundledFonts();
    BuiltinTypes builtins;
    GraphicFactory &factory = builtins.factory;
    // The tree is built once, after the registration, and serves the whole loop; built from an
    // empty factory it would offer no types.
    const std::vector<LibraryTab> library = buildLibraryTree(factory);
    for (const PluginDefinition &d : catalogueBeyondBasic()) {
        SCOPED_TRACE(d.type.toStdString());
        // Offered in the component library, under its own tab and section, with an icon of its own kind.
        const auto tab = std::find_if(library.begin(), library.end(),
                                      [&](const LibraryTab &t) { return t.primaryId == d.primaryCategory; });
        // The iterator is dereferenced right below, so a missing tab has to end the test here.
        ASSERT_NE(tab, library.end());
        EXPECT_TRUE(std::any_of(tab->sections.begin(), tab->sections.end(), [&](const LibrarySection &section) {
            return section.secondaryId == d.category
                   && std::any_of(section.types.begin(), section.types.end(),
                                  [&](const auto &info) { return info->type == d.type; });
        }));
        EXPECT_NE(genericLibrarySymbol(d.type, d.category), LibrarySymbol::None);
        const auto created = factory.createGraphic(d.type, 0, 0);
        ASSERT_TRUE(created.ok());
        const GraphicPtr g = created.value();
        EXPECT_EQ(g->getSize(), QSizeF(d.defaultWidth, d.defaultHeight));
        // Properties are set through BasePlugin, not through the general graphic type. The checked
        // cast proves that the type derives from it, which the golden test below takes for granted
        // with its static_cast.
        auto *plugin = dynamic_cast<BasePlugin *>(g.get());
        ASSERT_NE(plugin, nullptr);
        // The same two values go to every type, whether or not it has a use for them. They move
        // the custom properties away from the defaults, so the comparison after loading is not
        // just one set of defaults against another.
        plugin->setPluginProps({{"value", 42}, {"unit", "kPa"}});
        const auto reloaded = factory.createGraphicFromJSON(g->toJSON());
        ASSERT_TRUE(reloaded.ok());
        EXPECT_EQ(reloaded.value()->type(), d.type);
        EXPECT_EQ(reloaded.value()->config().value(QLatin1String("customProps")),
                  g->config().value(QLatin1String("customProps")));
        for (const Theme *theme : {&lightTheme(), &darkTheme()}) {
            SCOPED_TRACE(theme->name);
            const QImage img = paintOn(*reloaded.value(), *theme);
            // The threshold asks for more than a stray mark: a type that paints nothing gives 0,
            // and one that leaves a few specks fails as well.
            EXPECT_GT(changedPixels(img, theme->page), 50);
        }
    }
}

// Golden pictures of representative catalogue types in both themes, a bound
// display with a live value and one with a degraded quality among them.
struct CatalogueGolden
{
    // Used both as the suffix of the test's name and, with the theme added, as the name of the
    // golden picture. It has to be unique and made of letters, digits and underscores, since
    // GoogleTest accepts nothing else in a generated name.
    const char *name;
    const char *type;
    QJsonObject props;
    // Undefined stands for "no live value", not null, so that a case could still deliver null as a
    // value.
    QJsonValue live = QJsonValue::Undefined; // a live value on the binding's default path, when set
    // A null pointer leaves the quality untouched; the name of a quality is applied after the live
    // value.
    const char *quality = nullptr;
};

class CatalogueGoldens : public ::testing::TestWithParam<CatalogueGolden>
{
protected:
    void SetUp() override { testing::installBundledFonts(); }
};

TEST_P(CatalogueGoldens, MatchGoldenInBothThemes)
{
    BuiltinTypes builtins;
    GraphicFactory &factory = builtins.factory;
    const CatalogueGolden &c = GetParam();
    for (const Theme *theme : {&lightTheme(), &darkTheme()}) {
        SCOPED_TRACE(theme->name);
        // Each theme gets a graphic of its own, so nothing kept from painting the light picture
        // can carry over into the dark one.
        const GraphicPtr g = factory.createGraphic(QLatin1String(c.type)).takeValue();
        static_cast<BasePlugin &>(*g).setPluginProps(c.props);
        if (!c.live.isUndefined())
            g->setLiveValue(QStringLiteral("customProps.text"), c.live);
        if (c.quality)
            g->setQualityVisual(QLatin1String(c.quality));
        // Each case is held to two pictures: "tag_variable_live" is compared with
        // tag_variable_live_light and tag_variable_live_dark. A failure is an EXPECT, so the dark
        // picture is still compared when the light one differs.
        EXPECT_TRUE(testing::matchesGolden(paintOn(*g, *theme), GOLDEN_DIR,
                                           QStringLiteral("%1_%2").arg(QLatin1String(c.name), QLatin1String(theme->name))));
    }
}

// The first six cases deliver a live value and the rest paint from their properties alone. Fields
// left out at the end of a case keep their defaults, so a case without a quality needs no
// placeholder. A new case needs its two golden pictures as well.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueGoldens,
    ::testing::Values(
        CatalogueGolden{"tag_variable_live", "tag-variable", {{"unit", "MPa"}, {"decimalPlaces", 1}, {"fontSize", 20}}, 3.14159},
        CatalogueGolden{"tag_variable_bad_quality", "tag-variable", {{"unit", "MPa"}}, 3.14159, "bad"},
        CatalogueGolden{"tag_value_named", "tag-value", {{"tagName", "Drum level"}, {"unit", "mm"}}, 412.5},
        CatalogueGolden{"tag_gauge_warning", "tag-gauge", {{"unit", "°C"}}, 78},
        CatalogueGolden{"tag_waterpolo_stale", "tag-waterpolo", {}, 63, "stale"},
        CatalogueGolden{"tag_progress_tank", "tag-progress", {{"orientation", "vertical"}}, 35},
        CatalogueGolden{"navigation_button_to_web", "navigation-button", {{"targetType", "url"}, {"targetUrl", "https://plant.example"}}},
        CatalogueGolden{"chart_bar_horizontal", "chart-bar", {{"horizontal", true}}},
        CatalogueGolden{"chart_pie_donut", "chart-pie", {{"donut", true}}},
        CatalogueGolden{"multi_chart_heatmap", "multi-chart", {{"chartType", "heatmap"}}},
        CatalogueGolden{"trend_chart_stored", "trend-chart", {{"penNames", "Flow"}}},
        CatalogueGolden{"checkbox_checked", "checkbox", {{"checked", true}, {"label", "Auto"}}},
        CatalogueGolden{"border04_titled", "border04", {}},
        CatalogueGolden{"head06_title", "head06", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Catalogue, TheListingNamesEachTypeWithItsSource)
{
    BuiltinTypes builtins;
    GraphicFactory &factory = builtins.factory;
    const QStringList &builtin = builtins.registered;
    // Registered straight into the factory and not through the registrar, so its name is missing
    // from the list of built-in types and the listing has to report it as coming from the server.
    GraphicTypeInfo fromServer;
    fromServer.type = QStringLiteral("boiler-drum");
    fromServer.name = QStringLiteral("Boiler drum");
    fromServer.category = QStringLiteral("industrial");
    fromServer.version = QStringLiteral("2.1.0");
    factory.registerGraphic(fromServer);

    const QJsonArray listing = graphicTypeListing(factory);
    // The one extra entry is the type registered above. A type listed twice or left out changes
    // the count.
    ASSERT_EQ(listing.size(), builtin.size() + 1);
    QStringList types;
    for (const QJsonValue &entry : listing) {
        const QJsonObject o = entry.toObject();
        types << o.value(QLatin1String("type")).toString();
        SCOPED_TRACE(types.back().toStdString());
        for (const char *key : {"category", "label", "version"})
            EXPECT_FALSE(o.value(QLatin1String(key)).toString().isEmpty()) << key;
        // Whether an entry is ours is decided by the list the registration returned, independently
        // of what the listing itself claims as the source.
        const bool ours = builtin.contains(types.back());
        EXPECT_EQ(o.value(QLatin1String("source")).toString(), ours ? QStringLiteral("builtin") : QStringLiteral("server"));
        if (ours) {
            EXPECT_EQ(o.value(QLatin1String("version")).toString(), QStringLiteral("0.1.0"));
        }
    }
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    // The names were collected one per entry, so a position in that list is also the position in
    // the listing. Were the type missing, indexOf would give -1, at() an undefined value, and the
    // two checks below would fail on empty strings.
    const QJsonObject drum = listing.at(types.indexOf(QStringLiteral("boiler-drum"))).toObject();
    EXPECT_EQ(drum.value(QLatin1String("label")).toString(), QStringLiteral("Boiler drum"));
    EXPECT_EQ(drum.value(QLatin1String("version")).toString(), QStringLiteral("2.1.0"));
}

// The cases fix the rules for the shown text. Two decimals are used when none are asked for, so
// "2.5" becomes "2.50", and text that reads as a number is formatted like one. The number of
// decimals is held between 0 and 6: asking for 9 shows 1.234568, asking for -3 shows 7.6 as 8.
TEST(TagDisplay, ShowsTheValueWithItsDecimalsOrDashes)
{
    const struct
    {
        const char *name;
        QJsonObject props;
        const char *shown;
    } cases[] = {
        {"no value", {}, "--"},
        {"empty text", {{"value", ""}}, "--"},
        {"number with one decimal", {{"value", 3.14159}, {"decimalPlaces", 1}}, "3.1"},
        {"numeric text", {{"value", "2.5"}}, "2.50"},
        {"boolean", {{"value", true}}, "true"},
        {"plain text", {{"value", "RUN"}}, "RUN"},
        {"live text wins over value", {{"value", 1}, {"text", "Running"}}, "Running"},
        {"decimals above the range", {{"value", 1.23456789}, {"decimalPlaces", 9}}, "1.234568"},
        {"decimals below the range", {{"value", 7.6}, {"decimalPlaces", -3}}, "8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new plugin for each case, so properties of the case before cannot show through where a
        // case leaves one out.
        TagVariablePlugin tag;
        tag.setPluginProps(c.props);
        EXPECT_EQ(plugins::readTag(tag).text, QString::fromUtf8(c.shown));
    }
}

TEST(TagDisplay, ABoundValueIsALiveValueAndABadQualityChangesTheLook)
{
    testing::installBundledFonts();
    TagVariablePlugin tag(0, 0, 120, 40);
    tag.setPluginProps({{"fontSize", 20}});
    const QImage empty = paintOn(tag, lightTheme());
    // Taken after the first paint on purpose, because paintOn moves the graphic. A snapshot from
    // before it could differ from the later one by position alone and hide what the comparison is
    // about.
    const QJsonObject stored = tag.toJSON();
    // The binding's default path.
    ASSERT_TRUE(tag.setLiveValue(QStringLiteral("customProps.text"), 87.25));
    EXPECT_EQ(plugins::readTag(tag).text, QStringLiteral("87.25"));
    const QImage live = paintOn(tag, lightTheme());
    // The dashes of a tag without a value have become a number, so the two pictures must differ;
    // the text above alone would not prove that the painting follows the live value.
    EXPECT_NE(live, empty);
    EXPECT_EQ(tag.toJSON(), stored) << "a live value never reaches the page";
    ASSERT_TRUE(tag.setQualityVisual(QStringLiteral("bad")));
    EXPECT_NE(paintOn(tag, lightTheme()), live);
    tag.clearQualityVisual();
    // Clearing the quality has to bring back the very same picture, which also shows that the live
    // value survived the change of quality.
    EXPECT_EQ(paintOn(tag, lightTheme()), live);
}

// Rules are tried in their stored order and the first match wins. The value 50 meets both the
// range from 0 to 50 and the one starting at 50, and gets "low" because that rule stands first;
// swapping the two would change the answer. A missing bound leaves that side open, so 1e9 is still
// "high".
TEST(StateVariable, PicksTheFirstRuleTheValueMeets)
{
    const QJsonArray rules = QJsonDocument::fromJson(R"([
        {"value": "FAULT", "text": "fault"},
        {"max": 0, "text": "below"},
        {"min": 0, "max": 50, "text": "low"},
        {"min": 50, "text": "high"}])")
                                 .array();
    const struct
    {
        const char *name;
        QJsonValue value;
        const char *text; // nullptr: no rule
    } cases[] = {
        {"exact text", "FAULT", "fault"}, {"open lower end", -3, "below"}, {"inside a range", 20, "low"},
        {"shared edge goes to the first", 50, "low"}, {"open upper end", 1e9, "high"}, {"numeric text", "75", "high"},
        {"no value", QJsonValue(), nullptr}, {"other text", "STOP", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StateVariablePlugin state;
        state.setPluginProps({{"value", c.value}});
        // The value passes through readTag first, so a rule sees it the way the display does. That
        // is how the text "75" can meet a numeric range, while "STOP" meets neither a range nor
        // the exact text "FAULT".
        const auto rule = StateVariablePlugin::matchRule(rules, plugins::readTag(state));
        ASSERT_EQ(rule.has_value(), c.text != nullptr);
        if (rule) {
            EXPECT_EQ(rule->value(QLatin1String("text")).toString(), QLatin1String(c.text));
        }
    }
    // Rules may also arrive as JSON text. Text that does not parse counts as having no rules, and
    // the variable must still paint something.
    StateVariablePlugin broken;
    broken.setPluginProps({{"stateRules", "[{not json"}});
    EXPECT_TRUE(broken.stateRules().isEmpty());
    EXPECT_GT(changedPixels(paintOn(broken, lightTheme()), lightTheme().page), 0) << "still shows its value";
}

TEST(NavigationButton, OpensOnlyWebAddressesOrANamedPage)
{
    const struct
    {
        const char *url;
        bool openable;
    } urls[] = {
        {"https://plant.example/trend", true}, {"http://10.0.0.5:8080/", true}, {"HTTPS://plant.example", true},
        {"javascript:alert(1)", false},         {"file:///etc/passwd", false},   {"ftp://plant.example", false},
        {"https://", false},                    {"", false},                     {"plant.example", false},
    };
    for (const auto &c : urls) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(NavigationButtonPlugin::isOpenableUrl(QUrl(QString::fromUtf8(c.url))), c.openable);
        NavigationButtonPlugin button;
        button.setPluginProps({{"targetType", "url"}, {"targetUrl", c.url}});
        // The button has to reach the same verdict as the static check, so an address that cannot
        // be opened leaves it without a target.
        EXPECT_EQ(button.hasTarget(), c.openable);
    }
    // A new button points nowhere. Naming a page is enough to give it a target, with no target
    // type set, so the page is the default kind.
    NavigationButtonPlugin toPage;
    EXPECT_FALSE(toPage.hasTarget());
    toPage.setPluginProps({{"targetPage", "Boiler"}});
    EXPECT_TRUE(toPage.hasTarget());
}

TEST(TimeText, TranslatesPatternsAndNamesTheWeekday)
{
    const struct
    {
        const char *pattern, *qt;
    } patterns[] = {
        {"YYYY-MM-DD HH:mm:ss", "yyyy-MM-dd HH:mm:ss"},
        {"YYYY年MM月DD日", "yyyy'年'MM'月'dd'日'"},
        {"h:mm A", "h:mm AP"},
        {"D/M/YY", "d/M/yy"},
        {"dd", "'dd'"}, // letters that are not our tokens stay literal
    };
    // The hour, minute and second are single digits, so a pattern that pads and one that does not
    // give different texts.
    const QDateTime at(QDate(2026, 12, 18), QTime(9, 5, 7));
    for (const auto &c : patterns) {
        SCOPED_TRACE(c.pattern);
        // Both patterns are applied to the same moment and the results compared, not the patterns
        // themselves, so quoting the literals in another way would still pass. For "dd" the quotes
        // matter: unquoted, Qt would print the day, 18.
        EXPECT_EQ(at.toString(plugins::qtDateTimePattern(QString::fromUtf8(c.pattern))),
                  at.toString(QString::fromUtf8(c.qt)));
    }
    // The moment is built from local time and formatted back as local time, so the expected texts
    // hold in whatever time zone the test runs.
    const qint64 friday = at.toMSecsSinceEpoch();
    EXPECT_EQ(plugins::formatLocalTime(friday, QStringLiteral("YYYY-MM-DD HH:mm:ss"), QStringLiteral("zh-CN"), true),
              QStringLiteral("2026-12-18 09:05:07 星期五"));
    EXPECT_EQ(plugins::formatLocalTime(friday, QStringLiteral("HH:mm"), QStringLiteral("en-US"), true),
              QStringLiteral("09:05 Friday"));
    // With its default properties the plugin shows date and time without a weekday. As its text
    // changes with the clock, it reports that it shows time and that its picture is not stable.
    DatetimePlugin shown;
    EXPECT_EQ(shown.textAt(friday), QStringLiteral("2026-12-18 09:05:07"));
    EXPECT_TRUE(shown.showsTime());
    EXPECT_FALSE(shown.isPictureStable());
}

TEST(Countdown, ShowsWhatIsLeftAndStopsAtZero)
{
    // The cases without a dataset count down to this same moment, so it has to match the plugin's
    // default target. It is local midnight, as is the ISO text without an offset in the last case,
    // where 61,000 ms before it leaves 00:00:01:01.
    const qint64 target = QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 left = ((26 * 60 + 3) * 60 + 4) * 1000LL; // one day, 2 h, 3 min, 4 s
    const struct
    {
        const char *name;
        QJsonObject props;
        qint64 now;
        const char *shown;
    } cases[] = {
        {"days first", {}, target - left, "01:02:03:04"},
        {"hours first without days", {{"showDay", false}}, target - left, "26:03:04"},
        {"past the target", {}, target + 5000, "00:00:00:00"},
        {"unreadable target", {{"dataset", "soon"}}, target - left, "00:00:00:00"},
        {"ISO target", {{"dataset", "2027-01-01T00:00:00"}}, target - 61'000, "00:00:01:01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CountdownPlugin countdown;
        countdown.setPluginProps(c.props);
        // The current time is passed in, so no clock is needed. Without the day field its 24 hours
        // move into the hours, giving 26 for one day and two hours. A target that has passed or
        // cannot be read gives zeros, never a negative time.
        EXPECT_EQ(countdown.remainingAt(c.now), QLatin1String(c.shown));
    }
}

TEST(FlipAndCountingNumbers, PadRoundGroupAndCountOnTheClock)
{
    const struct
    {
        QJsonValue value;
        int length;
        const char *digits;
    } flips[] = {{42, 6, "000042"}, {-7, 6, "-00007"}, {41.6, 3, "042"}, {"x", 4, "----"}, {1234567, 3, "1234567"}};
    // The sign takes up one of the places, so -7 in six places is "-00007". A fraction is rounded,
    // 41.6 to 42, and text that is no number fills the places with dashes. The length is a
    // minimum: 1234567 in three places is shown in full.
    for (const auto &c : flips) {
        SCOPED_TRACE(c.digits);
        FlipperNumberPlugin flip;
        flip.setPluginProps({{"dataset", c.value}, {"flipperLength", c.length}});
        EXPECT_EQ(flip.digits(), QLatin1String(c.digits));
    }

    // Declared before the override so that it outlives it: locals are destroyed in reverse order,
    // and the override must not be left pointing at a clock that is gone.
    VirtualClock clock(5'000'000);
    graphic_clock::ScopedClockOverride useClock(clock);
    NumberPlugin number;
    number.setPluginProps({{"dataset", 1234567.891}, {"precision", 2}, {"prefixText", "¥"}, {"suffixText", " t"}});
    // textAt takes the milliseconds since the count began. It starts from zero in the final
    // format, reaches the value at 2000 and stays there, as the 60,000 below shows.
    EXPECT_EQ(number.textAt(0), QStringLiteral("¥0.00 t"));
    EXPECT_EQ(number.textAt(2000), QStringLiteral("¥1,234,567.89 t"));
    EXPECT_EQ(number.textAt(60'000), QStringLiteral("¥1,234,567.89 t"));
    EXPECT_TRUE(number.showsTime()) << "counting until shown and done";
    // The picture is thrown away. The call is here because the number has to be shown once before
    // its count can finish.
    paintOn(number, lightTheme());
    // The two steps of 1999 and 1 ms pin the end to exactly 2000 ms after the paint: still
    // counting just before, done at that moment.
    clock.advance(1999);
    EXPECT_TRUE(number.showsTime());
    clock.advance(1);
    EXPECT_FALSE(number.showsTime()) << "the finished count is kept as a picture again";
    number.setPluginProps({{"dataset", -1234}, {"precision", 0}, {"prefixText", ""}, {"suffixText", ""}});
    EXPECT_EQ(number.textAt(2000), QStringLiteral("-1,234"));
}

TEST(FormTypes, ClicksAndTypingChangeLiveValuesOnly)
{
    CheckboxPlugin box;
    box.setPluginProps({{"defaultChecked", true}, {"checkedValue", "on"}, {"uncheckedValue", "off"}});
    // Taken after the properties are set and before the first click, so the comparison at the end
    // covers what the clicks did and nothing else.
    const QJsonObject stored = box.toJSON();
    EXPECT_EQ(box.runtimeInput(), BasePlugin::RuntimeInput::Toggle);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(box.formValue(), QJsonValue("on"));
    box.toggleAtRuntime();
    EXPECT_FALSE(box.isChecked());
    // The form value follows the live state, not the stored default, and comes out as the texts
    // configured for the two states instead of true or false.
    EXPECT_EQ(box.formValue(), QJsonValue("off"));
    box.toggleAtRuntime();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(box.toJSON(), stored);

    InputPlugin input;
    const QJsonObject empty = input.toJSON();
    EXPECT_EQ(input.runtimeInput(), BasePlugin::RuntimeInput::Text);
    input.setRuntimeText(QStringLiteral("setpoint 42"));
    // The typed text can be read back at run time, yet the saved form below is still that of an
    // untouched input.
    EXPECT_EQ(input.runtimeText(), QStringLiteral("setpoint 42"));
    EXPECT_EQ(input.toJSON(), empty);
}

TEST(ChartData, ReadsStoredAndDeliveredForms)
{
    const struct
    {
        const char *name;
        QJsonValue data;
        std::vector<size_t> lengths; // per series
    } series[] = {
        {"comma text", "1, 2, 3", {3}},
        {"series separated by semicolons", "1,2,3; 4,5", {3, 2}},
        {"JSON array", QJsonArray{1, 2, 3, 4}, {4}},
        {"JSON text of arrays", "[[1,2],[3,4,5]]", {2, 3}},
        {"objects with values", QJsonArray{QJsonObject{{"value", 1}}, QJsonObject{{"value", 2}}}, {2}},
        {"one number", 7, {1}},
        {"nothing", "", {}},
        {"broken JSON is read as text", "[1, 2", {2}},
    };
    for (const auto &c : series) {
        SCOPED_TRACE(c.name);
        const auto out = plugins::seriesFrom(c.data);
        // The lengths are indexed by the series found, so a wrong count has to stop the test
        // before the loop. Only lengths are compared, so these cases say nothing about the values
        // read from broken text.
        ASSERT_EQ(out.size(), c.lengths.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].y.size(), c.lengths[i]);
            EXPECT_EQ(out[i].x.size(), out[i].y.size());
        }
    }
    const auto slices = plugins::slicesFrom("Running: 12, Idle:x, 3");
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].label, QStringLiteral("Running"));
    EXPECT_EQ(slices[0].value, 12);
    // An unreadable value keeps its slice and is marked with NaN, so the slices after it keep
    // their places. NaN compares unequal even to itself, hence isnan. An entry without a colon is
    // taken as a bare value.
    EXPECT_TRUE(std::isnan(slices[1].value));
    EXPECT_EQ(slices[2].value, 3);
    // Samples must run forwards in time: a step back is dropped, not sorted in.
    const chart::Series samples = plugins::samplesFrom("[[1000, 1], [3000, 2], [2000, 9], [4000, 3]]");
    // The sample at 2000 comes after the one at 3000 and is left out together with its value 9, so
    // both lists keep the same length and still match by index.
    EXPECT_EQ(samples.x, (std::vector<double>{1000, 3000, 4000}));
    EXPECT_EQ(samples.y, (std::vector<double>{1, 2, 3}));
}

TEST(TrendChart, RecordsEachLiveValueOnceAtTheClocksTimeWithinItsWindow)
{
    VirtualClock clock(1'000'000);
    graphic_clock::ScopedClockOverride useClock(clock);
    TrendChartPlugin trend;
    // The window is given in seconds while the clock counts milliseconds, so 10 here is the 10,000
    // in the checks below.
    trend.setPluginProps({{"timeWindow", 10}, {"maxPens", 2}});
    trend.recordLiveValue();
    EXPECT_TRUE(trend.pens().empty()) << "no live value yet";

    trend.setLiveValue(QStringLiteral("customProps.text"), 5);
    trend.recordLiveValue();
    trend.recordLiveValue(); // a repaint without a new value records nothing
    clock.advance(4000);
    trend.setLiveValue(QStringLiteral("customProps.text"), QJsonArray{6, 60, 600}); // three pens, two kept
    trend.recordLiveValue();
    ASSERT_EQ(trend.pens().size(), 2u);
    // The first pen has one sample per live value, each stamped with the clock's time when it was
    // recorded. The second begins at the array, since the single number before it fed the first
    // pen alone.
    EXPECT_EQ(trend.pens()[0].x, (std::vector<double>{1'000'000, 1'004'000}));
    EXPECT_EQ(trend.pens()[0].y, (std::vector<double>{5, 6}));
    EXPECT_EQ(trend.pens()[1].y, (std::vector<double>{60}));

    // Past the window only the last sample before it stays, so the line still enters from the edge.
    for (int i = 0; i < 20; ++i) {
        clock.advance(1000);
        trend.setLiveValue(QStringLiteral("customProps.text"), i);
        trend.recordLiveValue();
    }
    // After twenty steps the clock stands at 1,024,000, so the window begins at 1,014,000. One
    // sample per second makes 11 inside it, both ends included, and one kept at 1,013,000 gives
    // the 12 allowed here.
    const chart::Series &pen = trend.pens()[0];
    EXPECT_LE(pen.x.size(), 12u);
    EXPECT_LT(pen.x.front(), double(clock.nowMs()) - 10'000);
    EXPECT_GE(pen.x[1], double(clock.nowMs()) - 10'000);

    // A clock stepping back leaves the pen in time order.
    clock.setNowMs(clock.nowMs() - 60'000);
    // The clock now stands a minute before the last sample. The new value is left out altogether,
    // because adding it would break the time order and moving it to a later time would be false.
    trend.setLiveValue(QStringLiteral("customProps.text"), 99);
    trend.recordLiveValue();
    EXPECT_TRUE(std::is_sorted(trend.pens()[0].x.begin(), trend.pens()[0].x.end()));
    EXPECT_NE(trend.pens()[0].y.back(), 99);
}

} // namespace
} // namespace velmora
