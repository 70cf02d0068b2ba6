/*
 * Tests how a plugin definition is checked, completed and registered, and how registered types
 * then appear in the library. definePlugin validates a definition and fills in defaults,
 * createPlugin puts the drawing component under its key, and PluginRegistrar distributes a list of
 * definitions to the factory, the capability registry, the config templates, the component
 * registry and a locale callback. The library tests build the category tree from a factory and
 * choose an icon for a type.
 */
#include "core/graphics/library_icons.h"
#include "core/graphics/plugin_categories.h"
#include "core/graphics/plugin_definition.h"
#include "graphic_test_types.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The name is all that sets instances apart, which lets a test see which of them a registry kept.
class NamedComponent : public GraphicComponent
{
public:
    explicit NamedComponent(QString name) : m_name(std::move(name)) {}
    QString componentName() const override { return m_name; }

private:
    QString m_name;
};

class TestConfigPanel : public ConfigComponent
{
public:
    QString componentName() const override { return QStringLiteral("TestConfigPanel"); }
};

// Sets just the three members definePlugin insists on; the tests add whatever else they need.
PluginDefinition definition(const QString &type, const QString &category)
{
    PluginDefinition def;
    def.type = type;
    def.category = category;
    def.graphic = constructorFor<TestShape>();
    return def;
}

TEST(DefinePlugin, RequiresTypeCategoryAndClass)
{
    PluginDefinition incomplete;
    incomplete.type = QStringLiteral("gauge");
    const Result<PluginDefinition> result = definePlugin(incomplete);
    ASSERT_FALSE(result.ok());
    // The missing members are listed together in one message, and the type that was given
    // identifies the plugin.
    EXPECT_EQ(result.error(), QStringLiteral("[PLUGIN_ERROR] Plugin error [gauge]: missing category, graphic"));

    PluginDefinition withDescriptor = definition(QStringLiteral("gauge"), QStringLiteral("chart"));
    withDescriptor.capabilityDescriptor = {
        {"type", "gauge"},
        {"properties", QJsonArray{QJsonObject{{"name", "max"}, {"kind", "number"}, {"ui", QJsonObject()}}}}};
    // The descriptor's single property becomes a schema field without a schema being written by
    // hand. The label falls back to the type and the width to 100.
    const PluginDefinition filled = definePlugin(withDescriptor).value();
    EXPECT_EQ(filled.labelText(), QStringLiteral("gauge"));
    EXPECT_EQ(filled.schema.fields.size(), 1u);
    EXPECT_EQ(filled.defaultWidth, 100);
}

TEST(CreatePlugin, RegistersTheDrawingComponentUnderItsKey)
{
    GraphicComponentRegistry components;
    // The key is the category, a hyphen and a name. A name given in the definition beats the one
    // the component declares, so "Declared" with "page-browser" gives "system-page-browser". With
    // neither there is no key and nothing is registered.
    const struct
    {
        const char *declared;
        const char *given;
        const char *expectedKey; // "" when nothing may be registered
    } cases[] = {
        {"TagVariableGraphic", "", "system-TagVariableGraphic"},
        {"Declared", "page-browser", "system-page-browser"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "declared '" << c.declared << "', given '" << c.given << "'");
        // The registry is shared by all cases, so it is emptied first; the count of 1 below would
        // otherwise include earlier entries.
        components.clear();
        PluginDefinition def = definition(QStringLiteral("tag-variable"), QStringLiteral("system"));
        def.graphicComponent = std::make_shared<NamedComponent>(QLatin1String(c.declared));
        def.graphicComponentName = QLatin1String(c.given);
        def.locales.insert(QStringLiteral("en-US"), QJsonObject{{"k", "v"}});
        const Result<PluginDefinition> created = createPlugin(def, components);
        ASSERT_TRUE(created.ok());
        // The locales put in above are no longer part of the definition that comes back.
        EXPECT_TRUE(created.value().locales.isEmpty());
        if (*c.expectedKey) {
            EXPECT_TRUE(components.has(QLatin1String(c.expectedKey))) << c.expectedKey;
            EXPECT_EQ(components.getAll().size(), 1);
        } else {
            EXPECT_TRUE(components.getAll().isEmpty());
        }
    }
}

TEST(PluginRegistrarStartup, RegistersEverythingOnce)
{
    GraphicFactory factory;
    CapabilityRegistry capabilities;
    ConfigTemplateManager templates;
    GraphicComponentRegistry components;
    QStringList merged;
    // The registrar fills the four stores declared here, and they are inspected after the call.
    // The callback notes each merge as locale, colon and message keys.
    PluginRegistrar registrar({factory, capabilities, templates, components},
                              [&](const QString &locale, const QJsonObject &messages) {
                                  merged << locale + QLatin1Char(':') + messages.keys().join(QLatin1Char(','));
                              });

    PluginDefinition a = definition(QStringLiteral("tag-variable"), QStringLiteral("system"));
    a.version = QStringLiteral("0.1.0");
    a.label = [] { return QStringLiteral("Tag variable"); };
    a.config = std::make_shared<TestConfigPanel>();
    a.graphicComponent = std::make_shared<NamedComponent>(QStringLiteral("TagVariableGraphic"));
    a.graphicComponentName = QStringLiteral("TagVariableGraphic");
    a.locales.insert(QStringLiteral("zh-CN"), QJsonObject{{"tagVariable", QJsonObject()}});
    a.capabilityDescriptor = {{"type", "tag-variable"}};
    a.defaultWidth = 180;
    a.schema.fields = {{.name = "precision", .type = "number", .defaultValue = QJsonValue(2)}};
    // The copy keeps the component name and category, so its different component competes for the
    // same key under another type.
    PluginDefinition again = a; // a second definition with the same component key
    again.type = QStringLiteral("tag-variable-2");
    again.graphicComponent = std::make_shared<NamedComponent>(QStringLiteral("Other"));
    PluginDefinition untyped;

    // The definition without a type stands between two good ones, to show that it is skipped and
    // does not stop those after it.
    const QStringList types = registrar.registerBundledPlugins({a, untyped, again});
    EXPECT_EQ(types, (QStringList{"tag-variable", "tag-variable-2"}));
    EXPECT_EQ(factory.getGraphicInfo("tag-variable")->name, QStringLiteral("Tag variable"));
    EXPECT_EQ(factory.getGraphicVersion("tag-variable"), QStringLiteral("0.1.0"));
    // The width is the 180 set above, while the height was not set and comes out as 100.
    EXPECT_EQ(factory.createGraphic("tag-variable").value()->getSize(), QSizeF(180, 100));
    EXPECT_TRUE(capabilities.has("tag-variable"));
    ASSERT_NE(templates.getPluginSchema("tag-variable"), nullptr);
    EXPECT_EQ(templates.getPropsPath("tag-variable"), QStringLiteral("customProps"));
    // The template manager hands out a function that produces the defaults, here built from the
    // schema's only field. For an unknown type that function is empty, so it has to be tested
    // before it is called.
    EXPECT_EQ(templates.getDefaultValueFactory("tag-variable")(), (QJsonObject{{"precision", 2}}));
    EXPECT_FALSE(templates.getDefaultValueFactory("unknown"));
    EXPECT_EQ(templates.getConfigComponent("tag-variable")->componentName(), QStringLiteral("TestConfigPanel"));
    // Two entries, because the copied definition brought the same locales along and they are
    // merged once per plugin.
    EXPECT_EQ(merged, (QStringList{"zh-CN:tagVariable", "zh-CN:tagVariable"}));
    // The first component under a key stays.
    EXPECT_EQ(components.get("system-TagVariableGraphic")->componentName(), QStringLiteral("TagVariableGraphic"));
}

TEST(PluginCategories, PrimaryOfSecondaryAndLibraryTree)
{
    // A category that is not known, such as "made-up", is placed under "general".
    const struct
    {
        const char *secondary, *primary;
    } cases[] = {{"basic", "general"},
                 {"svg", "industrial"},
                 {"mines", "mining"},
                 {"decorates_head", "decoration"},
                 {"made-up", "general"}};
    for (const auto &c : cases)
        EXPECT_EQ(primaryCategoryOf(QLatin1String(c.secondary)), QLatin1String(c.primary)) << c.secondary;

    GraphicFactory factory;
    factory.registerGraphic(typeInfo("tag-variable", constructorFor<TestShape>(), "system"));
    factory.registerGraphic(typeInfo("button", constructorFor<TestShape>(), "basic"));
    factory.registerGraphic(typeInfo("line-chart", constructorFor<TestShape>(), "chart"));
    factory.registerGraphic(typeInfo("orphan", constructorFor<TestShape>(), "made-up"));
    const auto tabs = buildLibraryTree(factory);
    // Four types cannot fill seven tabs, so tabs are present even when nothing is registered for
    // them.
    ASSERT_EQ(tabs.size(), 7u);
    EXPECT_EQ(tabs[0].primaryId, QStringLiteral("general"));
    ASSERT_EQ(tabs[0].sections.size(), 3u);
    EXPECT_EQ(tabs[0].sections[0].secondaryId, QStringLiteral("basic"));
    EXPECT_EQ(tabs[0].sections[0].types[0]->type, QStringLiteral("button"));
    // The result is an index into the sections, so 0 means the first one has types. A tab without
    // any gives -1, which must not be used as an index.
    EXPECT_EQ(tabs[0].firstFilledSection(), 0);
    EXPECT_EQ(tabs[1].sections[0].types.size(), 1u);
    EXPECT_EQ(tabs[4].firstFilledSection(), -1); // 3d: nothing registered

    // The placeholder is the first two letters in capitals, with the hyphen skipped, so "a-b"
    // gives "AB".
    EXPECT_EQ(libraryIconPlaceholder("tag-value"), QStringLiteral("TA"));
    EXPECT_EQ(libraryIconPlaceholder("a-b"), QStringLiteral("AB"));
}

TEST(LibraryIcons, FirstSourceThatAnswersWins)
{
    // The sources are asked in this order: built-in picture, plugin directory, component icon. An
    // empty string means no answer and passes the question on.
    const LibraryIconSources sources{
        [](const QString &type) {
            return type == QLatin1String("button") ? QStringLiteral(":/icons/button.png") : QString();
        },
        [](const QString &type) {
            return type == QLatin1String("ballvalve") ? QStringLiteral("/plugins/mines/ballvalve/0.1.0/ballvalve.png")
                                                      : QString();
        },
        [](const QString &type) { return type == QLatin1String("gauge") ? QStringLiteral("GaugeIcon") : QString(); },
    };
    // Types that no source answers for get a symbol, or failing that a text of two letters.
    // "event-panel" and "tag-value" share a category but end differently, so the category alone
    // does not decide. For a symbol the value stays empty.
    const struct
    {
        const char *type, *category;
        LibraryIcon::Kind kind;
        const char *value;
        LibrarySymbol symbol;
    } cases[] = {
        {"button", "basic", LibraryIcon::Kind::BuiltInPicture, ":/icons/button.png", LibrarySymbol::None},
        {"ballvalve", "mines", LibraryIcon::Kind::DirectoryUrl, "/plugins/mines/ballvalve/0.1.0/ballvalve.png",
         LibrarySymbol::None},
        {"gauge", "chart", LibraryIcon::Kind::ComponentIcon, "GaugeIcon", LibrarySymbol::None},
        {"checkbox", "form", LibraryIcon::Kind::Symbol, "", LibrarySymbol::CheckBox},
        {"border07", "decorates_borders", LibraryIcon::Kind::Symbol, "", LibrarySymbol::Square},
        {"flipper-number", "basic", LibraryIcon::Kind::Symbol, "", LibrarySymbol::Star},
        {"event-panel", "system", LibraryIcon::Kind::Text, "EV", LibrarySymbol::None},
        {"tag-value", "system", LibraryIcon::Kind::Symbol, "", LibrarySymbol::TextMark},
    };
    for (const auto &c : cases) {
        const LibraryIcon icon = resolveLibraryIcon(QLatin1String(c.type), QLatin1String(c.category), sources);
        EXPECT_EQ(icon.kind, c.kind) << c.type;
        EXPECT_EQ(icon.value, QLatin1String(c.value)) << c.type;
        EXPECT_EQ(icon.symbol, c.symbol) << c.type;
    }
}

TEST(ComponentRegistry, LaterRegistrationReplaces)
{
    GraphicComponentRegistry registry;
    registry.registerComponent("system-x", std::make_shared<NamedComponent>("first"));
    // The registry itself lets the later component win. In the bundled registration above the
    // first one stays, so that rule has to be applied before registerComponent is reached.
    registry.registerComponent("system-x", std::make_shared<NamedComponent>("second"));
    // A null component leaves no entry, so has() can be relied on before the result of get() is
    // dereferenced.
    registry.registerComponent("system-y", nullptr);
    EXPECT_EQ(registry.get("system-x")->componentName(), QStringLiteral("second"));
    EXPECT_FALSE(registry.has("system-y"));
}

} // namespace
