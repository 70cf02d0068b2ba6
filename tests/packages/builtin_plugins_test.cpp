/*
 * Checks the built-in basic plugins from their definitions to their pixels. The golden cases build
 * a graphic, paint it through GraphicPainter against a small in-memory theme and compare the
 * result with a stored picture, while other tests probe single pixels for theme colours. The rest
 * work without pictures: number formatting in labels, completeness of schemas, defaults and
 * message tables, registration with a save and reload round trip, the retry limit of the image
 * cache, and what a graphic announces when the theme changes. Tests share no mutable state; each
 * builds its own theme, registries and graphics.
 */
#include "core/draw/graphic_painter.h"
#include "core/draw/theme_color_resolver.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/plugin_definition.h"
#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/image/image_source_cache.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"
#include "packages/plugins/builtin_plugins.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

namespace velmora {
namespace {

// The build has to define the macro as a string literal, because QStringLiteral accepts nothing
// else.
const QString GOLDEN_DIR = QStringLiteral(VELMORA_PACKAGES_GOLDEN_DIR);

// Theme source backed by a plain hash. The map is public so a test can change a colour between two
// paints of the same graphic; an unknown name gives nullopt, which keeps a missing token apart
// from any real colour.
class MapTheme : public ThemeTokenSource
{
public:
    QHash<QString, QString> colors{{"primary", "#1677FF"}, {"text", "#1F2937"},   {"textSecondary", "#6B7280"},
                                   {"surface", "#E6F0FF"}, {"border", "#C9D1DC"}, {"accent", "#13C2C2"}};
    std::optional<QString> tokenColor(const QString &name) const override
    {
        const auto it = colors.constFind(name);
        return it == colors.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

// Paints one graphic the way the canvas does, on a light page.
QImage paintGraphic(BaseGraphic &graphic, const QSize &size, const ThemeTokenSource &theme)
{
    // The page colour and size are part of every golden picture, so changing either makes all
    // stored pictures differ.
    QImage img = testing::blankImage(size.width(), size.height(), QColor("#F4F6F9"));
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintContext ctx(painter);
    ctx.setTokenSource(&theme);
    GraphicPainter().paint(ctx, graphic);
    return img;
}

// Builds a 64 by 40 test picture in memory and returns it as a data URL, so the image cases need
// neither a file nor the network. The diagonal gradient and the white block in the middle make
// scaling, cropping and rotation visible.
QString pictureDataUrl()
{
    QImage picture(64, 40, QImage::Format_ARGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 64, 40);
    g.setColorAt(0, QColor("#FF7043"));
    g.setColorAt(1, QColor("#1E88E5"));
    // A new QImage holds uninitialised pixels. This opaque fill covers all of them, so the picture
    // is the same on every run.
    p.fillRect(picture.rect(), g);
    p.fillRect(QRect(24, 14, 16, 12), Qt::white);
    // Ends painting before the image is encoded, so that no painter is still active on it when
    // save reads it.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

struct GoldenCase
{
    const char *name;
    // A function and not a finished graphic: the parameters are built when the suite is
    // instantiated, while the graphic is made inside the test body, after SetUp has installed the
    // fonts.
    std::function<GraphicPtr()> make;
};

// Applies properties and a rotation in degrees and hands the same graphic back, so a case fits in
// one expression. The cast is unchecked, so g must be non-null and really derive from BasePlugin.
GraphicPtr with(GraphicPtr g, const QJsonObject &props, double rotation = 0)
{
    static_cast<BasePlugin &>(*g).setPluginProps(props);
    g->setRotation(rotation);
    return g;
}

class BuiltinGolden : public ::testing::TestWithParam<GoldenCase>
{
protected:
    // Text is drawn with the bundled fonts, so the golden pictures do not depend on which fonts
    // the machine has.
    void SetUp() override { testing::installBundledFonts(); }
};

// The case name also picks the golden picture, so renaming a case means renaming its picture. The
// canvas is fixed at 180 by 140, and a graphic placed outside it would be cut off.
TEST_P(BuiltinGolden, MatchesGolden)
{
    MapTheme theme;
    GraphicPtr g = GetParam().make();
    EXPECT_TRUE(
        testing::matchesGolden(paintGraphic(*g, QSize(180, 140), theme), GOLDEN_DIR, QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    All, BuiltinGolden,
    ::testing::Values(
        GoldenCase{"button_default", [] { return std::make_shared<ButtonPlugin>(40, 50); }},
        GoldenCase{"button_dashed_left_bold",
                   [] {
                       // Colours in properties put alpha last, so #00000000 is fully transparent
                       // and leaves the button without a visible shadow.
                       return with(std::make_shared<ButtonPlugin>(20, 45, 140, 50), {{"borderStyle", "dashed"},
                                                                                     {"borderWidth", 2},
                                                                                     {"borderColor", "#0B3D91FF"},
                                                                                     {"textAlign", "left"},
                                                                                     {"fontWeight", "bold"},
                                                                                     {"text", "Start pump"},
                                                                                     {"backgroundColor", "#E3F2FDFF"},
                                                                                     {"fontColor", "#0B3D91FF"},
                                                                                     {"shadowColor", "#00000000"}});
                   }},
        GoldenCase{"button_rotated_90",
                   [] {
                       return with(std::make_shared<ButtonPlugin>(40, 50, 100, 40),
                                   {{"text", "STOP"}, {"backgroundColor", "#D32F2FFF"}, {"borderColor", "#B71C1CFF"}},
                                   90);
                   }},
        GoldenCase{"label_number_with_unit",
                   [] {
                       // One decimal place turns the text 87.2549 into 87.3, so the picture covers
                       // rounding together with the unit.
                       return with(std::make_shared<LabelPlugin>(20, 55, 140, 30), {{"text", "87.2549"},
                                                                                    {"decimalPlaces", 1},
                                                                                    {"unit", "m³/h"},
                                                                                    {"fontSize", 20},
                                                                                    {"fontWeight", "bold"},
                                                                                    {"textAlign", "center"}});
                   }},
        GoldenCase{"label_wrapped_dotted_border",
                   [] {
                       // The text is too long for one line of a 150 pixel box, which forces
                       // wrapping, and maxLines limits it to three lines.
                       return with(std::make_shared<LabelPlugin>(15, 20, 150, 100),
                                   {{"text", "Boiler feed water pressure low, check pump P-201 and valve V-12"},
                                    {"borderWidth", 1},
                                    {"borderColor", "#90A4AEFF"},
                                    {"borderStyle", "dotted"},
                                    {"backgroundColor", "#FFFFFFFF"},
                                    {"maxLines", 3},
                                    {"textAlign", "center"}});
                   }},
        GoldenCase{"shape_rectangle_default", [] { return std::make_shared<ShapePlugin>(40, 30); }},
        GoldenCase{"shape_circle",
                   [] {
                       return with(std::make_shared<ShapePlugin>(40, 20, 100, 100),
                                   {{"shapeType", "circle"}, {"fillColor", "#43A047FF"}, {"borderColor", "#1B5E20FF"}});
                   }},
        GoldenCase{"shape_triangle_dashed",
                   [] {
                       return with(std::make_shared<ShapePlugin>(30, 20, 120, 100), {{"shapeType", "triangle"},
                                                                                     {"borderStyle", "dashed"},
                                                                                     {"fillColor", "#FFF3E0FF"},
                                                                                     {"borderColor", "#EF6C00FF"},
                                                                                     {"borderWidth", 3}});
                   }},
        GoldenCase{"shape_star_rotated_90",
                   [] {
                       return with(std::make_shared<ShapePlugin>(40, 20, 100, 100),
                                   {{"shapeType", "star"}, {"fillColor", "#FDD835FF"}, {"borderColor", "#F9A825FF"}},
                                   90);
                   }},
        GoldenCase{"textbox_placeholder", [] { return std::make_shared<TextboxPlugin>(30, 55); }},
        GoldenCase{"textbox_multiline",
                   [] {
                       return with(std::make_shared<TextboxPlugin>(15, 30, 150, 80),
                                   {{"text", "Shift note: tank T-3 level sensor drifting, recalibrate"},
                                    {"multiline", true}});
                   }},
        GoldenCase{"image_placeholder", [] { return std::make_shared<ImagePlugin>(40, 20); }},
        GoldenCase{"image_cover_grayscale_bordered",
                   [] {
                       // Cover scales by the larger ratio. Leaving the border aside, 120/64 is
                       // 1.875 and 80/40 is 2, so the picture grows to 128 by 80 and 8 pixels of
                       // its width are cropped.
                       return with(std::make_shared<ImagePlugin>(30, 30, 120, 80), {{"src", pictureDataUrl()},
                                                                                    {"imageFit", "cover"},
                                                                                    {"imageFilter", "grayscale"},
                                                                                    {"borderWidth", 2},
                                                                                    {"borderColor", "#37474FFF"},
                                                                                    {"borderRadius", 8}});
                   }},
        GoldenCase{"image_contain_rotated_90",
                   [] {
                       // No imageFit is given, so this case also pins the plugin's default fit. A
                       // 64 by 40 picture in a square box shows at once whether its proportions
                       // are kept.
                       return with(std::make_shared<ImagePlugin>(40, 20, 100, 100), {{"src", pictureDataUrl()}}, 90);
                   }},
        GoldenCase{"naive_button_primary", [] { return std::make_shared<NaiveButtonPlugin>(40, 50); }},
        GoldenCase{"naive_button_success_round",
                   [] {
                       return with(std::make_shared<NaiveButtonPlugin>(30, 50, 120, 40),
                                   {{"type", "success"}, {"round", true}, {"text", "Running"}});
                   }},
        GoldenCase{"naive_button_error_loading",
                   [] {
                       return with(std::make_shared<NaiveButtonPlugin>(25, 50, 130, 40),
                                   {{"type", "error"}, {"loading", true}, {"text", "Tripping"}, {"size", "large"}});
                   }},
        GoldenCase{
            "naive_button_default_disabled",
            [] {
                return with(std::make_shared<NaiveButtonPlugin>(40, 50), {{"type", "default"}, {"disabled", true}});
            }}),
    [](const auto &info) { return std::string(info.param.name); });

// Paints the same button before and after the theme's primary colour changes. The second picture
// can only be right if the token is resolved at paint time and not stored as a fixed colour in the
// graphic.
TEST(BuiltinPlugins, ThemeTokensFollowTheThemeButExplicitColoursStay)
{
    MapTheme theme;
    auto themed = std::make_shared<ButtonPlugin>(0, 0, 100, 40);
    auto red = std::make_shared<ButtonPlugin>(0, 0, 100, 40);
    // Alpha comes last here, so this is opaque red. QColor reads eight digits with alpha first and
    // would take the same string as opaque blue, so the last check below also guards the parsing
    // order.
    red->setPluginProps({{"backgroundColor", "#FF0000FF"}, {"borderColor", "#FF0000FF"}});
    const QPoint probe(50, 5); // inside the fill, away from the text
    const QColor before = paintGraphic(*themed, QSize(100, 40), theme).pixelColor(probe);
    EXPECT_EQ(before, QColor("#1677FF"));
    // Only the theme changes; the button itself is not touched or told about it.
    theme.colors["primary"] = "#00A870";
    EXPECT_EQ(paintGraphic(*themed, QSize(100, 40), theme).pixelColor(probe), QColor("#00A870"));
    EXPECT_EQ(paintGraphic(*red, QSize(100, 40), theme).pixelColor(probe), QColor("#FF0000"));
}

// A label that stores #333333FF as its text colour must be drawn in the theme's text colour
// instead. Green is used for the theme because nothing else in the picture has that exact colour.
TEST(BuiltinPlugins, OldThemeTextColourIsDrawnInTheCurrentThemesTextColour)
{
    testing::installBundledFonts();
    MapTheme theme;
    theme.colors["text"] = "#00FF00";
    auto label = std::make_shared<LabelPlugin>(0, 0, 100, 30);
    // Full block characters give solid areas, so some pixels carry the pure text colour and can be
    // compared exactly; thin letters might leave only antialiased mixes. The shadow is made
    // transparent so it adds no colour of its own.
    label->setPluginProps(
        {{"text", "█████"}, {"textColor", "#333333FF"}, {"fontSize", 20}, {"textShadowColor", "#00000000"}});
    const QImage img = paintGraphic(*label, QSize(100, 30), theme);
    bool sawThemeText = false, sawOldText = false;
    // Scans the middle row of the 30 pixel high label. One matching pixel is enough for the theme
    // colour, while the old colour must be absent from the whole row.
    for (int x = 0; x < 100; ++x) {
        const QColor c = img.pixelColor(x, 15);
        sawThemeText |= c == QColor("#00FF00");
        sawOldText |= c == QColor("#333333");
    }
    EXPECT_TRUE(sawThemeText);
    EXPECT_FALSE(sawOldText);
}

// Strings and JSON numbers are formatted alike when they hold a number. Text that is not a number
// passes through unchanged, and -1 decimals switches the formatting off, so 3.14159 stays as it
// is.
TEST(BuiltinPlugins, LabelFormatsNumbersWithItsDecimals)
{
    const struct
    {
        QJsonValue text;
        int decimals;
        const char *expected;
    } cases[] = {
        {"3.14159", 1, "3.1"}, {3.14159, 2, "3.14"},       {"2.5", 0, "3"},
        {"abc", 2, "abc"},     {"3.14159", -1, "3.14159"}, {12, -1, "12"},
        {true, -1, "true"},    {false, 1, "false"}, // a live boolean tag shows, never an empty label
    };
    for (const auto &c : cases) {
        // A new label for each case, so no property carries over from the one before.
        LabelPlugin label;
        label.setPluginProps({{"text", c.text}, {"decimalPlaces", c.decimals}});
        EXPECT_EQ(label.displayText(), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(BuiltinPlugins, DefinitionsCarryDefaultsSchemasAndBothMessageTables)
{
    const struct
    {
        const char *type;
        // Key of the plugin's entry in the message tables. It is not always the type: naive-button
        // is listed under naiveButton.
        const char *pluginKey;
        QSizeF size;
    } cases[] = {
        {"button", "button", {100, 40}},   {"label", "label", {100, 30}},  {"shape", "shape", {100, 80}},
        {"textbox", "textbox", {120, 30}}, {"image", "image", {100, 100}}, {"naive-button", "naiveButton", {100, 40}},
    };
    const auto definitions = builtinPluginDefinitions();
    // At least, not exactly, the listed number: further built-in plugins may be added without
    // touching this test. Each case is then looked up by type, so the order does not matter here.
    ASSERT_GE(definitions.size(), std::size(cases));
    for (const auto &c : cases) {
        const auto it = std::find_if(definitions.begin(), definitions.end(),
                                     [&](const PluginDefinition &d) { return d.type == QLatin1String(c.type); });
        ASSERT_NE(it, definitions.end()) << c.type;
        EXPECT_EQ(it->category, QStringLiteral("basic")) << c.type;
        EXPECT_EQ(it->version.value_or(QString()), QStringLiteral("0.1.0")) << c.type;
        EXPECT_EQ(QSizeF(it->defaultWidth, it->defaultHeight), c.size) << c.type;
        // Has to stop the test, because the field loop below would pass without checking anything
        // if the schema were empty.
        ASSERT_FALSE(it->schema.fields.empty()) << c.type;
        for (const char *locale : {"en-US", "zh-CN"}) {
            // A missing locale or plugin key yields an empty object instead of an error, so the
            // gap shows up as an empty label in the next check.
            const QJsonObject table =
                it->locales.value(QLatin1String(locale)).value(QLatin1String(c.pluginKey)).toObject();
            EXPECT_FALSE(table.value(QLatin1String("label")).toString().isEmpty()) << c.type << locale;
            const QJsonObject labels = table.value(QLatin1String("properties")).toObject();
            // Each field a user can edit needs a label in both languages and a default value. A
            // field added to a schema therefore has to be added to both message tables and to the
            // default properties too.
            for (const PanelField &field : it->schema.fields) {
                EXPECT_TRUE(labels.contains(field.name))
                    << c.type << " " << locale << " lacks " << field.name.toStdString();
                EXPECT_TRUE(it->defaultProps.contains(field.name))
                    << c.type << " default for " << field.name.toStdString();
            }
        }
    }
    // Can be dereferenced without another check, since the loop above has already stopped the test
    // if the button definition was not found.
    const auto button = std::find_if(definitions.begin(), definitions.end(),
                                     [](const PluginDefinition &d) { return d.type == QLatin1String("button"); });
    // The default keeps the token itself, not a resolved colour; that is what lets an untouched
    // button follow the theme.
    EXPECT_EQ(button->defaultProps.value(QLatin1String("backgroundColor")).toString(),
              QStringLiteral("@token:primary"));
    // Alpha is the last pair: 4C is 76 of 255, so the default shadow is black at about 30 percent.
    EXPECT_EQ(button->defaultProps.value(QLatin1String("shadowColor")).toString(), QStringLiteral("#0000004C"));
    EXPECT_EQ(button->defaultProps.value(QLatin1String("text")).toString(), QStringLiteral("Button"));
}

// Registers the plugins into fresh registries, then takes each type through creation, capability
// and schema lookup, and a JSON round trip. Using local registries keeps the result independent of
// what other tests have registered.
TEST(BuiltinPlugins, RegisteredTypesAreCreatedWithTheirDefaultsAndDrawOnTheCanvas)
{
    GraphicFactory factory;
    CapabilityRegistry capabilities;
    ConfigTemplateManager templates;
    GraphicComponentRegistry components;
    QStringList mergedLocales;
    // The callback receives one locale table per call. Only the locale name is recorded, which is
    // enough to count the merges.
    PluginRegistrar registrar({factory, capabilities, templates, components},
                              [&](const QString &locale, const QJsonObject &) { mergedLocales << locale; });
    const QStringList types = registerBuiltinPlugins(registrar);
    QStringList defined;
    for (const PluginDefinition &d : builtinPluginDefinitions())
        defined << d.type;
    // Compared as lists, so registration has to report the types in the same order as the
    // definitions.
    EXPECT_EQ(types, defined) << types.join(",").toStdString();
    // Only the first six are pinned, in alphabetical order; other types may follow them.
    EXPECT_EQ(types.mid(0, 6), (QStringList{"button", "image", "label", "naive-button", "shape", "textbox"}));
    // Each plugin merges two locale tables, so six plugins would give twelve calls.
    EXPECT_EQ(mergedLocales.size(), 2 * types.size());
    for (const QString &type : types) {
        const auto created = factory.createGraphic(type, 10, 20);
        ASSERT_TRUE(created.ok()) << type.toStdString();
        const GraphicPtr g = created.value();
        EXPECT_EQ(g->version(), QStringLiteral("0.1.0"));
        EXPECT_EQ(GraphicPainter::backendFor(*g), RenderBackend::Canvas2D) << type.toStdString();
        EXPECT_TRUE(capabilities.has(type));
        EXPECT_TRUE(templates.hasPluginSchema(type));
        // A saved and reloaded graphic keeps its type and properties.
        const auto reloaded = factory.createGraphicFromJSON(g->toJSON());
        ASSERT_TRUE(reloaded.ok());
        EXPECT_EQ(reloaded.value()->type(), type);
        QJsonObject reloadedProps = reloaded.value()->config().value(QLatin1String("customProps")).toObject();
        if (type == QLatin1String("naive-button")) // the factory marks reloaded naive buttons
            reloadedProps.remove(QStringLiteral("componentName"));
        EXPECT_EQ(reloadedProps, g->config().value(QLatin1String("customProps")).toObject()) << type.toStdString();
    }
    // Created without a position or size, so the size must come from the definition: 120 by 30.
    const auto textbox = factory.createGraphic(QStringLiteral("textbox"));
    EXPECT_EQ(textbox.value()->getSize(), QSizeF(120, 30));
}

// The limit covers failed fetches. Without it, a picture that cannot be loaded would be requested
// again on each call to get.
TEST(ImageSourceCache, FetchesEachSourceAtMostThreeTimes)
{
    struct FailingFetcher : ImageFetcher
    {
        int calls = 0;
        void fetch(const QUrl &, const QString &, std::function<void(std::optional<QImage>)> done) override
        {
            ++calls;
            // Answers before fetch returns, so the cache already knows about the failure when the
            // next get comes and the test needs no event loop.
            done(std::nullopt);
        }
    } fetcher;
    ImageSourceCache cache;
    // The second argument turns a source string into the URL and the extra string handed to fetch.
    // The fetcher is declared before the cache, so it outlives the pointer held there.
    cache.setFetcher(&fetcher, [](const QString &src) { return std::make_pair(QUrl(src), QString()); });
    // Five requests, more than the limit, so the last ones must return null without calling the
    // fetcher.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache.get(QStringLiteral("http://h/a.png")), nullptr);
    EXPECT_EQ(fetcher.calls, ImageSourceCache::MAX_ATTEMPTS);
    // A data URL carries its own bytes. Broken data gives null, and the unchanged call count below
    // shows that it never reaches the fetcher.
    EXPECT_EQ(cache.get(QStringLiteral("data:image/png;base64,notapng")), nullptr);
    EXPECT_EQ(fetcher.calls, ImageSourceCache::MAX_ATTEMPTS);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Records what a graphic announces as changed.
class AnnouncedButton : public ButtonPlugin
{
public:
    using ButtonPlugin::ButtonPlugin;
    // Does not call the base class, so a change is only recorded here.
    void onPropertyChanged(const QJsonObject &changes) override { announced.append(changes); }
    QList<QJsonObject> announced;
};

// First checks which properties of each type follow the theme, then that a button announces
// exactly those when the theme changes. Image and naive-button have none and must give an empty
// list.
TEST(BuiltinPlugins, ATypeReannouncesItsThemeColoursOnAThemeChange)
{
    const struct
    {
        const char *type;
        QStringList keys;
    } cases[] = {
        {"label", {"textColor", "unitFontColor"}},
        {"shape", {"fillColor", "borderColor"}},
        {"button", {"backgroundColor", "borderColor"}},
        {"textbox", {"textColor", "backgroundColor", "borderColor"}},
        {"image", {}},
        {"naive-button", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(themeFollowingProperties(QLatin1String(c.type)), c.keys) << c.type;

    AnnouncedButton button;
    const int version = button.propertyVersion();
    // The announcement repeats the token strings, not resolved colours, since the stored
    // properties stay the same and only their meaning changes with the theme.
    button.onThemeChanged(QStringLiteral("dark"));
    // One announcement carrying both colours, not one for each property. It also has to stop the
    // test, because the next check reads the first entry.
    ASSERT_EQ(button.announced.size(), 1);
    EXPECT_EQ(button.announced.first().value(QLatin1String("customProps")).toObject(),
              (QJsonObject{{"backgroundColor", "@token:primary"}, {"borderColor", "@token:primary"}}));
    EXPECT_GT(button.propertyVersion(), version); // cached pictures of it are stale
}

} // namespace
} // namespace velmora
