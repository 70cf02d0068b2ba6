/*
 * Checks how stored graphics are brought up to the current schema version, from a single record to
 * a whole project. The tests share a two-step chain for one type, and each step is a function from
 * old properties to new ones. The project-level calls choose steps by a record's type and version,
 * and report what they changed. The engine-level calls run the steps up to a given target, and can
 * then reduce the result to the keys that a schema and a few exceptions allow.
 */
#include "document/project_migration.h"
#include "document/schema_migration_engine.h"
#include "core/graphics/panel_schema.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Steps of the "gauge" type: 1→2 renames color to fill, 2→3 adds a unit.
MigrationsByType gaugeMigrations(int *runs = nullptr)
{
    // The steps keep the counter's pointer, so it must outlive the returned map. Null means that
    // no one is counting.
    MigrationSteps steps;
    steps.push_back({1, 2, [runs](const QJsonObject &props) {
                         if (runs)
                             ++*runs;
                         QJsonObject next = props;
                         // Inserting a missing value adds nothing to a QJsonObject, so a record
                         // without color simply ends up without fill.
                         next.insert("fill", props.value("color"));
                         next.remove("color");
                         return next;
                     }});
    steps.push_back({2, 3, [runs](const QJsonObject &props) {
                         if (runs)
                             ++*runs;
                         QJsonObject next = props;
                         next.insert("unit", "kPa");
                         return next;
                     }});
    return {{QStringLiteral("gauge"), steps}};
}

TEST(ProjectMigration, MigrateGraphicCases)
{
    // The members are filled by position in the table below, so their order must match the rows.
    struct Case
    {
        const char *label;
        QJsonObject record;
        bool migrated;
        int fromVersion, toVersion, stepsRun;
    };
    // The start version is the record's own, or 1 when it has none. A current record reports 3 to
    // 3, while a type without steps reports 0 to 0 because there is no chain to measure it
    // against.
    const Case cases[] = {
        {"version 1 runs both steps",
         {{"id", "g1"}, {"type", "gauge"}, {"schemaVersion", 1}, {"color", "red"}},
         true,
         1,
         3,
         2},
        {"no version counts as 1", {{"id", "g2"}, {"type", "gauge"}, {"color", "red"}}, true, 1, 3, 2},
        {"version 2 runs the second step", {{"id", "g3"}, {"type", "gauge"}, {"schemaVersion", 2}}, true, 2, 3, 1},
        {"current version unchanged", {{"id", "g4"}, {"type", "gauge"}, {"schemaVersion", 3}}, false, 3, 3, 0},
        {"type without steps", {{"id", "g5"}, {"type", "rect"}, {"schemaVersion", 1}}, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh counter for each row, since the steps add to it through the pointer.
        int runs = 0;
        const GraphicMigrationResult result = ProjectMigration::migrateGraphic(c.record, gaugeMigrations(&runs));
        EXPECT_EQ(result.migrated, c.migrated);
        EXPECT_EQ(result.fromVersion, c.fromVersion);
        EXPECT_EQ(result.toVersion, c.toVersion);
        EXPECT_EQ(runs, c.stepsRun);
        // An unmigrated record must come back identical, so a record that needs no step is not
        // even stamped with a version.
        if (!c.migrated)
            EXPECT_EQ(result.data, c.record);
        else
            EXPECT_EQ(result.data.value("schemaVersion").toInt(), 3);
    }
}

TEST(ProjectMigration, MigratedPropertiesOverlayTheRecord)
{
    // Without a version the record runs both steps. The new properties appear, while the id and
    // the nested config, which no step touches, survive.
    const GraphicMigrationResult result = ProjectMigration::migrateGraphic(
        {{"id", "g1"}, {"type", "gauge"}, {"color", "red"}, {"config", QJsonObject{{"name", "G"}}}}, gaugeMigrations());
    EXPECT_EQ(result.data.value("fill").toString(), "red");
    EXPECT_EQ(result.data.value("unit").toString(), "kPa");
    EXPECT_EQ(result.data.value("id").toString(), "g1");
    EXPECT_EQ(result.data.value("config").toObject().value("name").toString(), "G");
}

TEST(ProjectMigration, AGapInTheStepsStampsTheVersionReached)
{
    // The chain goes 1→2 and then 3→4. From version 1 the first step reaches 2, nothing starts at
    // 2, and the run stops there.
    MigrationsByType migrations{
        {QStringLiteral("gauge"),
         {{1, 2, [](const QJsonObject &p) { return p; }}, {3, 4, [](const QJsonObject &p) { return p; }}}}};
    const GraphicMigrationResult result = ProjectMigration::migrateGraphic({{"type", "gauge"}}, migrations);
    EXPECT_EQ(result.toVersion, 2) << "step 3→4 never ran, so the record is not version 4";
    EXPECT_EQ(result.data.value("schemaVersion").toInt(), 2);
}

TEST(ProjectMigration, MigrateProjectCopiesAndReports)
{
    // Four graphics sit in two places, a page's list and the top-level list, beside an entry that
    // is not an object. "a" has no version and "top" is at 2, so both migrate; "b" has no steps
    // and "c" is already at 3.
    const QJsonObject document{
        {"version", "1.0"},
        {"pages",
         QJsonArray{QJsonObject{{"id", "p1"},
                                {"graphics",
                                 QJsonArray{QJsonObject{{"id", "a"}, {"type", "gauge"}},
                                            QJsonObject{{"id", "b"}, {"type", "rect"}},
                                            QJsonObject{{"id", "c"}, {"type", "gauge"}, {"schemaVersion", 3}}}}},
                    "not a page"}},
        {"graphics", QJsonArray{QJsonObject{{"id", "top"}, {"type", "gauge"}, {"schemaVersion", 2}}}}};
    const ProjectMigrationResult result = ProjectMigration::migrateProject(document, gaugeMigrations());
    EXPECT_EQ(result.report.totalGraphics, 4);
    EXPECT_EQ(result.report.migratedCount, 2);
    // Stops the test here on a wrong size, as the lines below index into the list.
    ASSERT_EQ(result.report.details.size(), 2u);
    // Details list migrated graphics alone, those of the pages before the top-level ones.
    EXPECT_EQ(result.report.details[0].graphicId, "a");
    EXPECT_EQ(result.report.details[0].graphicType, "gauge");
    EXPECT_EQ(result.report.details[0].fromVersion, 1);
    EXPECT_EQ(result.report.details[1].graphicId, "top");
    EXPECT_EQ(result.report.details[1].fromVersion, 2);
    // Entries that are not pages pass through at their old position instead of being dropped.
    EXPECT_EQ(result.data.value("pages").toArray()[1].toString(), "not a page");
    EXPECT_FALSE(document.value("pages")
                     .toArray()[0]
                     .toObject()
                     .value("graphics")
                     .toArray()[0]
                     .toObject()
                     .contains("schemaVersion"))
        << "the input document is not changed";
}

TEST(SchemaMigrationEngine, MigrateStopsAtTheTarget)
{
    const MigrationSteps steps = gaugeMigrations().value("gauge");
    // With no version the source counts as 1. Target 2 lets the rename run but not the 2→3 step,
    // so no unit is added.
    const QJsonObject props = SchemaMigrationEngine::migrate({std::nullopt, {{"color", "red"}}}, steps, 2);
    EXPECT_EQ(props.value("fill").toString(), "red");
    EXPECT_FALSE(props.contains("unit"));
}

TEST(SchemaMigrationEngine, MigrateAndCleanKeepsSchemaCapabilityAndPreservedKeys)
{
    // The schema names what the cleaned result may hold. "min" is in neither the source nor the
    // steps, so it can come only from its default.
    PanelSchema schema;
    schema.fields.push_back(PanelField{.name = "fill"});
    schema.fields.push_back(PanelField{.name = "unit"});
    schema.fields.push_back(PanelField{.name = "min", .defaultValue = QJsonValue(0)});
    // Besides color, which the first step renames, the source holds one key for each rule: "stray"
    // is known to nobody, "valueMap" is preserved by default, and "blink" is allowed as a
    // capability.
    const MigrationSource source{1, {{"color", "red"}, {"stray", 1}, {"valueMap", QJsonArray{}}, {"blink", true}}};
    const MigrationSteps steps = gaugeMigrations().value("gauge");

    // With no preserved list given, the built-in one applies: valueMap stays, blink stays through
    // the capability list, and stray is removed.
    const QJsonObject defaults = SchemaMigrationEngine::migrateAndClean(source, steps, 3, schema,
                                                                        {{"blink"}, std::nullopt});
    EXPECT_EQ(defaults,
              (QJsonObject{{"fill", "red"}, {"unit", "kPa"}, {"min", 0}, {"valueMap", QJsonArray{}}, {"blink", true}}));

    // A given list replaces the built-in one instead of adding to it, so stray now stays and
    // valueMap goes. Blink goes too, as no capability is named.
    const QJsonObject custom = SchemaMigrationEngine::migrateAndClean(source, steps, 3, schema,
                                                                      {{}, QStringList{"stray"}});
    EXPECT_EQ(custom, (QJsonObject{{"fill", "red"}, {"unit", "kPa"}, {"min", 0}, {"stray", 1}}));
}

} // namespace
} // namespace velmora::testing
