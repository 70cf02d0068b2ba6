/*
 * Tests the values behind a plugin's configuration panel and the generator that writes the
 * skeleton of a new plugin. PluginConfigValues lays stored values over the schema defaults. A
 * user's change goes through setValue, which writes the configuration and calls back with it,
 * while a change from elsewhere comes in through syncFromConfig and stays silent. The scaffold
 * tests compare names and file contents as text and do not run the generated code.
 */
#include "core/graphics/plugin_config_values.h"
#include "core/graphics/plugin_code_generator.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace velmora;

namespace {

// "label" has no default, so it is missing from the values until it is stored or set. The path is
// a parameter because the tests also place the values in a nested record.
PanelSchema valveSchema(const QString &propsPath = QStringLiteral("customProps"))
{
    PanelSchema schema;
    schema.propsPath = propsPath;
    schema.fields = {{.name = "opening", .type = "number", .defaultValue = QJsonValue(0)},
                     {.name = "color", .type = "color", .defaultValue = QJsonValue("#00FF00FF")},
                     {.name = "label", .type = "text"}};
    return schema;
}

TEST(PluginConfigValuesTwoWay, StartsFromDefaultsOverlaidByStoredValues)
{
    const QJsonObject config{{"customProps", QJsonObject{{"opening", 45}, {"other", 1}}}};
    PluginConfigValues values(config, valveSchema(), {});
    // The stored 45 beats the default 0 and the colour comes from its default. "other" is not a
    // schema field and "label" has no value from either side, so neither appears.
    EXPECT_EQ(values.values(), (QJsonObject{{"opening", 45}, {"color", "#00FF00FF"}}));

    // Without the values member, the config itself holds them.
    PluginConfigValues flat(QJsonObject{{"label", "V1"}}, valveSchema(), {});
    EXPECT_EQ(flat.value("label").toString(), QStringLiteral("V1"));
}

TEST(PluginConfigValuesTwoWay, UserChangeWritesEveryFieldAndNotifies)
{
    const struct
    {
        const char *propsPath;
        QJsonObject config;
        const char *path; // where the values must land
    } cases[] = {
        {"customProps", {{"customProps", QJsonObject{{"keep", true}}}}, "customProps"},
        {"customProps.valve", {}, "customProps.valve"}, // missing records are created
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.propsPath);
        // Declared inside the loop, so the callback, which captures them by reference, starts each
        // case with empty lists.
        QList<QJsonObject> notified;
        QStringList events;
        PluginConfigValues values(c.config, valveSchema(QLatin1String(c.propsPath)),
                                  [&](const QString &event, const QJsonObject &config) {
                                      events << event;
                                      notified << config;
                                  });
        values.setValue("opening", 30);
        // All fields are written, yet one change gives one notification. The assertion is fatal
        // because the first entry is read right after it.
        ASSERT_EQ(notified.size(), 1);
        EXPECT_EQ(events, QStringList{"updateGraphicProperties"});
        // Follows the dotted path one key at a time, for example config, then customProps, then
        // valve. A missing level turns into an empty object, so a wrong location fails the checks
        // below instead of crashing.
        QJsonValue at = notified[0];
        for (const QString &key : QString::fromLatin1(c.path).split('.'))
            at = at.toObject().value(key);
        const QJsonObject written = at.toObject();
        EXPECT_EQ(written.value("opening").toInt(), 30) << c.path;
        // The user changed only the opening, but the colour's default is written along with it.
        EXPECT_EQ(written.value("color").toString(), QStringLiteral("#00FF00FF")) << c.path;
        // Applies to the first case alone: a member the schema does not know must survive the
        // write.
        if (c.config.contains("customProps")) {
            EXPECT_TRUE(written.value("keep").toBool());
        }
    }
}

TEST(PluginConfigValuesTwoWay, OutsideChangesAreCopiedButNotEchoed)
{
    int notifications = 0;
    PluginConfigValues values({}, valveSchema(), [&](const QString &, const QJsonObject &) { ++notifications; });
    // Without the silence checked below, a panel and its graphic could keep answering each other's
    // updates.
    values.syncFromConfig({{"customProps", QJsonObject{{"opening", 80}}}});
    EXPECT_EQ(values.value("opening").toInt(), 80);
    EXPECT_EQ(notifications, 0);
    values.setValue("label", "V2");
    // The user's change to another field has to build on the synced configuration. If it started
    // from the old one, the opening would fall back to its default 0.
    EXPECT_EQ(values.config().value("customProps").toObject().value("opening").toInt(), 80);
}

TEST(PluginConfigValuesTwoWay, BlockedValuesLocationWritesNothing)
{
    int notifications = 0;
    // A number sits where the values object belongs, so there is nowhere to put the change and no
    // notification is raised.
    PluginConfigValues values({{"customProps", 5}}, valveSchema(),
                              [&](const QString &, const QJsonObject &) { ++notifications; });
    values.setValue("opening", 1);
    EXPECT_EQ(notifications, 0);
}

TEST(PluginScaffoldNames, ClassBaseAndValueTypes)
{
    // Words are split at hyphens and underscores, capitalised and joined. A leading digit gets a
    // "P" in front, since a class name cannot start with one. Other punctuation is dropped without
    // starting a new word, which is why "alert" stays in lower case.
    const struct
    {
        const char *type, *className;
    } names[] = {{"tag-value", "TagValuePlugin"},
                 {"ball_valve", "BallValvePlugin"},
                 {"border07", "Border07Plugin"},
                 {"3d-pump", "P3dPumpPlugin"},
                 {"x'); alert(1);//", "Xalert1Plugin"}};
    for (const auto &n : names)
        EXPECT_EQ(PluginCodeGenerator::classNameFor(QLatin1String(n.type)), QLatin1String(n.className)) << n.type;

    const struct
    {
        RenderBackend backend;
        const char *base, *stub;
    } backends[] = {{RenderBackend::VueComponent, "UiComponentPlugin", "getComponent()"},
                    {RenderBackend::Canvas2D, "BasePlugin", "render(ctx)"},
                    {RenderBackend::SvgDom, "SvgDomPlugin", "getSvgTemplate(props)"},
                    {RenderBackend::CssDom, "CssDomPlugin", "getHtmlTemplate(props)"},
                    {RenderBackend::Three3D, "Three3dPlugin", "loadScene(THREE, scene, camera)"}};
    for (const auto &b : backends) {
        EXPECT_EQ(PluginCodeGenerator::baseClassFor(b.backend), QLatin1String(b.base));
        // One stub signature per backend is enough to tell which template was used.
        const GeneratedPlugin g = PluginCodeGenerator().generate({"pump", "Pump", "basic", b.backend, {}});
        EXPECT_TRUE(g.classSource.contains(QLatin1String(b.stub))) << b.base;
        // Comparing the two booleans checks both directions: the default size must be in the 3D
        // class and must be absent from the others.
        EXPECT_EQ(g.classSource.contains(QLatin1String("width = 400, height = 300")),
                  b.backend == RenderBackend::Three3D);
    }
    // An unknown field type such as "weird" is treated as text.
    const struct
    {
        const char *fieldType, *valueType;
    } types[] = {{"text", "string"},   {"select", "string"}, {"color", "string"},   {"weird", "string"},
                 {"number", "number"}, {"range", "number"},  {"boolean", "boolean"}};
    for (const auto &t : types)
        EXPECT_EQ(PluginCodeGenerator::valueTypeFor(QLatin1String(t.fieldType)), QLatin1String(t.valueType));
}

TEST(PluginScaffoldFiles, FileNamesSchemaAndLocales)
{
    // The quotes in the label test escaping, the Chinese label tests text outside ASCII, and just
    // one of the two fields is required.
    PluginScaffold scaffold{
        "ball-valve",
        "Ball \"valve\"",
        "mines",
        RenderBackend::Canvas2D,
        {{.name = "opening", .type = "number", .label = "开度", .defaultValue = QJsonValue(0), .min = 0, .max = 90},
         {.name = "mode",
          .type = "select",
          .label = "Mode",
          .defaultValue = QJsonValue("auto"),
          .required = true,
          .options = QJsonArray{QJsonObject{{"value", "auto"}}}}}};
    const auto files = PluginCodeGenerator().generateAll(scaffold);
    QStringList names;
    for (const auto &[name, text] : files)
        names << name;
    // The names come out in the sorted order of the map's keys, where capitals precede small
    // letters, so the class file is first.
    EXPECT_EQ(names, (QStringList{"BallValvePlugin.mjs", "ball-valvePropertySchema.mjs", "index.mjs",
                                  "locales/en-US.json", "locales/zh-CN.json"}));
    const QString index = files.at("index.mjs");
    EXPECT_TRUE(index.contains(QLatin1String("label: \"Ball \\\"valve\\\"\""))) << index.toStdString();
    EXPECT_TRUE(index.contains(QLatin1String("plugin: BallValvePlugin")));
    // QJsonObject keeps its keys sorted, so "mode" comes before "opening" although it is declared
    // after it.
    EXPECT_TRUE(
        files.at("BallValvePlugin.mjs").contains(QLatin1String("DEFAULT_PROPS = {\"mode\":\"auto\",\"opening\":0}")));
    const QString schema = files.at("ball-valvePropertySchema.mjs");
    EXPECT_TRUE(schema.contains(QLatin1String("\"required\": true")));
    EXPECT_EQ(schema.count(QLatin1String("\"required\"")), 1); // only when true
    // Messages are keyed by the label itself. The English file has no translation for it yet, so
    // it holds the label in brackets as a visible placeholder.
    EXPECT_EQ(QJsonDocument::fromJson(files.at("locales/en-US.json").toUtf8())
                  .object()
                  .value(QString::fromUtf8("开度"))
                  .toString(),
              QString::fromUtf8("[开度]"));
    // The Chinese file maps the label to itself, without brackets.
    EXPECT_EQ(QJsonDocument::fromJson(files.at("locales/zh-CN.json").toUtf8()).object().value("Mode").toString(),
              QStringLiteral("Mode"));
}

} // namespace
