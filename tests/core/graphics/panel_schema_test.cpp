/*
 * Tests how a capability descriptor in JSON becomes the fields of a configuration panel: which
 * properties appear, in what order, and with which labels, options and bounds. Further tests cover
 * the helpers that work on a finished schema, the theme property with its follow-system rule, and
 * the registry that stores descriptors by type. Descriptors written as raw text go through parse,
 * and the resulting fields are compared by name or member.
 */
#include "core/graphics/capability_registry.h"
#include "core/graphics/panel_schema.h"
#include "core/graphics/theme_property.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmora;

namespace {

// Without the error check, a typo in the raw text would give an empty object, and the test would
// fail later with a misleading difference in the fields.
QJsonObject parse(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// Keeps the schema's order, so a single list comparison checks both the filtering and the sorting.
QStringList fieldNames(const PanelSchema &schema)
{
    QStringList names;
    for (const PanelField &f : schema.fields)
        names << f.name;
    return names;
}

TEST(ToPanelSchema, DropsPropertiesThatAreNotRenderable)
{
    // A property needs a ui object, though an empty one is enough. It is dropped when it is
    // virtual, when either mapping is only "planned", or when showInPanel is false. The image kind
    // has no control of its own and appears only if ui.type names one.
    const QJsonObject descriptor = parse(R"({"type":"valve","properties":[
        {"name":"shown","kind":"number","ui":{}},
        {"name":"virtualOne","kind":"number","virtual":true,"ui":{}},
        {"name":"plannedValue","kind":"number","valueMapping":{"support":"planned"},"ui":{}},
        {"name":"plannedState","kind":"number","stateMapping":{"support":"planned"},"ui":{}},
        {"name":"fullMapping","kind":"number","valueMapping":{"support":"full"},"ui":{}},
        {"name":"noUi","kind":"number"},
        {"name":"hidden","kind":"number","ui":{"showInPanel":false}},
        {"name":"imageKind","kind":"image","ui":{}},
        {"name":"imageWithType","kind":"image","ui":{"type":"image"}}]})");
    EXPECT_EQ(fieldNames(toPanelSchema(descriptor)), (QStringList{"shown", "fullMapping", "imageWithType"}));
}

TEST(ToPanelSchema, OrdersByUiOrderWithUnorderedLast)
{
    // Fields with an order come first, 1 before 3. The two without one follow in the order they
    // were declared, so the sort must not reshuffle equals.
    const QJsonObject descriptor = parse(R"({"type":"t","properties":[
        {"name":"three","kind":"text","ui":{"order":3}},
        {"name":"none","kind":"text","ui":{}},
        {"name":"one","kind":"text","ui":{"order":1}},
        {"name":"alsoNone","kind":"text","ui":{}}]})");
    EXPECT_EQ(fieldNames(toPanelSchema(descriptor)), (QStringList{"one", "three", "none", "alsoNone"}));
    const QJsonObject unordered = parse(R"({"type":"t","properties":[
        {"name":"b","kind":"text","ui":{}},{"name":"a","kind":"text","ui":{}}]})");
    // "b" stays ahead of "a", so unordered fields are not sorted by name either.
    EXPECT_EQ(fieldNames(toPanelSchema(unordered)), (QStringList{"b", "a"}));
}

TEST(ToPanelSchema, FieldMembersAndOptions)
{
    const QJsonObject descriptor = parse(R"({"type":"valve",
        "panel":{"nameKey":"plugins.valve.panel","layout":"vertical","columns":1},
        "states":[{"semantic":"valve.state.open","textKey":"valve.open"},
                  {"semantic":"valve.state.closed","textKey":"valve.closed"}],
        "properties":[
        {"name":"state","kind":"enum","labelKey":"valve.state","defaultValue":"open",
         "valueSchema":{"enum":["open","closed","stuck"]},"ui":{"group":"status","dataBindable":true}},
        {"name":"mode","kind":"enum","ui":{"type":"select","options":[{"value":"a","label":"A"},{"value":"open","labelKey":"own.key"}]}},
        {"name":"opening","kind":"number","valueSchema":{"min":0,"max":90,"step":5},"ui":{"label":"Opening","placeholder":"deg"}},
        {"name":"caption","kind":"text","valueSchema":{"min":1},"ui":{"optionsProvider":"pageStore.pages"}}]})");
    const PanelSchema schema = toPanelSchema(descriptor);
    EXPECT_EQ(schema.name, QStringLiteral("plugins.valve.panel"));
    EXPECT_EQ(schema.layout, QStringLiteral("vertical"));
    EXPECT_EQ(schema.columns, 1);
    EXPECT_EQ(schema.propsPath, QStringLiteral("customProps"));
    ASSERT_EQ(schema.fields.size(), 4u);

    const PanelField &state = schema.fields[0];
    // ui gives no type here, so the control follows from the enum kind.
    EXPECT_EQ(state.type, QStringLiteral("select"));
    // With no ui label the name is used, while the translation key is kept separately in labelKey.
    EXPECT_EQ(state.label, QStringLiteral("state"));
    EXPECT_EQ(state.labelKey, QStringLiteral("valve.state"));
    EXPECT_EQ(state.group, QStringLiteral("status"));
    EXPECT_EQ(state.dataBindable, true);
    EXPECT_EQ(state.defaultValue, QJsonValue("open"));
    // The options come from the enum in valueSchema. "open" and "closed" take the textKey of the
    // state for that value. "stuck" has no state, so it gets an empty key and its own value as the
    // label.
    ASSERT_EQ(state.options.size(), 3u);
    EXPECT_EQ(state.options[0].labelKey, QStringLiteral("valve.open"));
    EXPECT_EQ(state.options[1].labelKey, QStringLiteral("valve.closed"));
    EXPECT_EQ(state.options[2].labelKey, QString());
    EXPECT_EQ(state.options[2].label, QStringLiteral("stuck"));

    const PanelField &mode = schema.fields[1];
    EXPECT_EQ(mode.options[0].label, QStringLiteral("A"));
    EXPECT_EQ(mode.options[1].labelKey, QStringLiteral("own.key")); // its own key wins over the state's

    const PanelField &opening = schema.fields[2];
    EXPECT_EQ(opening.label, QStringLiteral("Opening"));
    // The bounds are optional values, so a minimum of 0 must arrive as a real bound and not be
    // taken for "none".
    EXPECT_EQ(opening.min, 0);
    EXPECT_EQ(opening.max, 90);
    EXPECT_EQ(opening.step, 5);

    const PanelField &caption = schema.fields[3];
    EXPECT_EQ(caption.min, std::nullopt); // bounds only for number kinds
    // The descriptor can only name a provider. Turning that name into choices is the job of
    // resolveFieldOptions, tested further down.
    EXPECT_EQ(caption.optionsProvider.name, QStringLiteral("pageStore.pages"));
}

TEST(ToPanelSchema, SchemaNameFallsBackToPanelNameThenType)
{
    // Neither descriptor has a nameKey, which would be used as in the test above. The first falls
    // back to the panel's name, the second, without a panel, to its type.
    EXPECT_EQ(toPanelSchema(parse(R"({"type":"x","panel":{"name":"Panel"}})")).name, QStringLiteral("Panel"));
    EXPECT_EQ(toPanelSchema(parse(R"({"type":"x"})")).name, QStringLiteral("x"));
}

TEST(ToPanelSchema, ThemePropertyBecomesASelectInTheDisplayGroup)
{
    const QJsonObject descriptor{{"type", "tag-value"}, {"properties", QJsonArray{createThemeProperty()}}};
    const PanelSchema schema = toPanelSchema(descriptor);
    ASSERT_EQ(schema.fields.size(), 1u);
    const PanelField &theme = schema.fields[0];
    EXPECT_EQ(theme.name, QStringLiteral("theme"));
    EXPECT_EQ(theme.type, QStringLiteral("select"));
    EXPECT_EQ(theme.group, QStringLiteral("display"));
    EXPECT_EQ(theme.groupKey, QStringLiteral("themePenetration.groups.display"));
    EXPECT_EQ(theme.defaultValue, QJsonValue("follow-system"));
    EXPECT_EQ(theme.options.size(), 5u);
    // The follow rule travels with the field as JSON. The next test builds a ThemeFollowRule from
    // the same member.
    EXPECT_EQ(theme.followSystem.value("mismatchHintKey").toString(),
              QStringLiteral("themePenetration.theme.mismatchHint"));
}

TEST(ThemeFollow, ModesMismatchAndTexts)
{
    const ThemeFollowRule rule(createThemeProperty().value("followSystem").toObject());
    // "follow-system" resolves to the current mode and so cannot mismatch. A fixed theme has a
    // mode of its own: "classic" is light, which mismatches under dark, and "enterprise-blue" is
    // dark, which mismatches under light.
    const struct
    {
        const char *value, *currentMode, *mode;
        bool mismatch;
    } cases[] = {
        {"follow-system", "dark", "dark", false},   {"follow-system", "light", "light", false},
        {"classic", "dark", "light", true},         {"classic", "light", "light", false},
        {"enterprise-blue", "light", "dark", true}, {"dark", "dark", "dark", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rule.modeForValue(QLatin1String(c.value), QLatin1String(c.currentMode)), QLatin1String(c.mode))
            << c.value;
        EXPECT_EQ(rule.isMismatch(QLatin1String(c.value), QLatin1String(c.currentMode)), c.mismatch) << c.value;
    }
    EXPECT_EQ(ThemeFollowRule::followOptionLabelKey(QStringLiteral("dark")),
              QStringLiteral("configPanel.followSystem.labelWithDark"));
    // Without a lookup the built-in text is used. The restore label below shows the other path,
    // where the lookup knows the key and its text is taken.
    EXPECT_EQ(rule.mismatchHint({}), QStringLiteral("当前皮肤与系统主题不一致"));
    EXPECT_EQ(rule.restoreLabel([](const QString &key) {
        return key == QLatin1String("themePenetration.theme.restoreFollow") ? QStringLiteral("Follow system")
                                                                            : QString();
    }),
              QStringLiteral("Follow system"));
}

TEST(PanelSchemaHelpers, DefaultsGroupsTitlesAndOptions)
{
    PanelSchema schema;
    // The four fields differ on purpose: "b" has neither a group nor a default, "c" brings its own
    // group key but no default, and "a" and "d" share a group without being neighbours.
    schema.fields = {{.name = "a", .type = "text", .group = "visual", .defaultValue = QJsonValue("x")},
                     {.name = "b", .type = "number"},
                     {.name = "c", .type = "color", .group = "text", .groupKey = "custom.text"},
                     {.name = "d", .type = "select", .group = "visual", .defaultValue = QJsonValue(3)}};
    // Fields without a default are left out of the result instead of being written as null.
    EXPECT_EQ(buildDefaultsFromSchema(schema), (QJsonObject{{"a", "x"}, {"d", 3}}));

    // "a" and "d" are gathered under "visual" although two fields lie between them. "b" is second
    // in the schema, yet its group comes last because it has no name.
    const auto groups = groupPanelFields(schema);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].group, QStringLiteral("visual"));
    EXPECT_EQ(groups[0].fields.size(), 2u);
    EXPECT_EQ(groups[2].group, QString()); // ungrouped last
    EXPECT_EQ(groups[2].fields[0]->name, QStringLiteral("b"));

    // An empty string is how a lookup says that it does not know a key.
    const MessageLookup lookup = [](const QString &key) {
        return key == QLatin1String("plugins.groups.visual") ? QStringLiteral("Visual") : QString();
    };
    // With no group key given, the title is looked up under "plugins.groups." plus the group. If
    // nothing is found, or there is no lookup at all, the group name itself is shown.
    EXPECT_EQ(panelGroupTitle("visual", {}, lookup), QStringLiteral("Visual"));
    EXPECT_EQ(panelGroupTitle("text", "custom.text", lookup), QStringLiteral("text")); // neither key exists
    EXPECT_EQ(panelGroupTitle("shadow", {}, {}), QStringLiteral("shadow"));

    PanelField select{.name = "page", .type = "select", .options = {{"fixed", "Fixed", {}}}};
    const OptionSources sources{[] { return QStringList{"Main", "Pumps"}; }};
    // The rows are a known provider name, an unknown one, a function with an answer and a function
    // with an empty answer. The field's own "Fixed" option is the fallback in the second and
    // fourth.
    const struct
    {
        QString provider;
        OptionsFunction function;
        QStringList labels;
    } cases[] = {
        {"pageStore.pages", {}, {"Main", "Pumps"}},
        {"somewhere.else", {}, {"Fixed"}},
        {{},
         [] {
             return std::vector<FieldOption>{{1, "One", {}}};
         },
         {"One"}},
        {{}, [] { return std::vector<FieldOption>{}; }, {"Fixed"}}, // an empty answer keeps the own options
    };
    for (const auto &c : cases) {
        // Both members are replaced on each pass, so no provider carries over from the previous
        // row.
        select.optionsProvider = {c.provider, c.function};
        QStringList labels;
        for (const FieldOption &o : resolveFieldOptions(select, sources))
            labels << o.label;
        EXPECT_EQ(labels, c.labels) << c.provider.toStdString();
    }
}

TEST(CapabilityRegistryLookups, RegisterReplaceAndMiss)
{
    CapabilityRegistry registry;
    // A descriptor is stored under its type, so one without a type is refused.
    EXPECT_FALSE(registry.registerDescriptor({{"category", "basic"}}));
    EXPECT_TRUE(registry.registerDescriptor({{"type", "a"}, {"v", 1}}));
    EXPECT_TRUE(registry.registerDescriptor({{"type", "b"}}));
    EXPECT_TRUE(registry.registerDescriptor({{"type", "a"}, {"v", 2}}));
    // Registering "a" again replaced its content without adding a second entry.
    EXPECT_EQ(registry.types(), (QStringList{"a", "b"}));
    EXPECT_EQ(registry.get("a")->value("v").toInt(), 2);
    EXPECT_EQ(registry.get("zzz"), std::nullopt);
    registry.unregisterDescriptor("a");
    EXPECT_FALSE(registry.has("a"));
    EXPECT_EQ(registry.all().size(), 1);
}

} // namespace
