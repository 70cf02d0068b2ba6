/*
 * Tests the registry that turns type names and saved records into graphics. A registered type
 * supplies a constructor, default sizes, a version and migrations; createGraphic() uses them for
 * new graphics, and createGraphicFromJSON() uses them to load records. Older records are brought
 * up to the registered version step by step, with versions compared by number. Failures such as an
 * unknown type come back as a Result that the caller must check before taking the value.
 */
#include "core/graphics/graphic_factory.h"
#include "graphic_test_types.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

TEST(GraphicFactoryCreate, SizesVersionsAndComponentNames)
{
    GraphicFactory factory;
    GraphicTypeInfo sized = typeInfo(QStringLiteral("test-shape"), constructorFor<TestShape>());
    sized.defaultWidth = 240;
    sized.defaultHeight = 60;
    factory.registerGraphic(sized);
    factory.registerGraphic(typeInfo(QStringLiteral("tag-variable"), constructorFor<TestComponentGraphic>(),
                                     QStringLiteral("system"), "0.1.0"));

    // A size of 0 means "not given" and is filled in per dimension: 30 x 0 becomes 30 x 60 using
    // the registered height. A type registered without default sizes falls back to 100 x 100.
    const struct
    {
        const char *type;
        double w, h;
        QSizeF expected;
    } cases[] = {{"test-shape", 0, 0, {240, 60}}, {"test-shape", 30, 0, {30, 60}}, {"tag-variable", 0, 0, {100, 100}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.w << "x" << c.h);
        Result<GraphicPtr> g = factory.createGraphic(QLatin1String(c.type), 5, 6, c.w, c.h);
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(g.value()->getSize(), c.expected) << c.type;
        EXPECT_EQ(g.value()->getPosition(), QPointF(5, 6));
    }
    GraphicPtr component = factory.createGraphic(QStringLiteral("tag-variable")).value();
    EXPECT_EQ(component->componentName(), QStringLiteral("system-TagVariableGraphic"));
    EXPECT_EQ(component->version(), QStringLiteral("0.1.0"));
    // Registering without a version is reported as "0.0.0", not as an empty string.
    EXPECT_EQ(factory.createGraphic(QStringLiteral("test-shape")).value()->version(), QStringLiteral("0.0.0"));
}

TEST(GraphicFactoryCreate, ButtonFallbacksAndUnknownTypes)
{
    GraphicFactory factory;
    // Without a registered button the special name is an ordinary unknown type, so this check has
    // to come before the registration below.
    EXPECT_FALSE(factory.createGraphic(QStringLiteral("naive-button")).ok()); // no button to fall back on
    factory.registerGraphic(typeInfo(QStringLiteral("button"), constructorFor<TestButton>(), QStringLiteral("basic")));

    // The button's constructor is borrowed, but the graphic must keep the requested type both in
    // type() and in its config, or it would be saved as a plain button. Its text and style
    // properties are filled in to match.
    GraphicPtr naive = factory.createGraphic(QStringLiteral("naive-button")).value();
    EXPECT_EQ(naive->type(), QStringLiteral("naive-button"));
    EXPECT_EQ(naive->config().value("type").toString(), QStringLiteral("naive-button"));
    EXPECT_EQ(naive->componentName(), QStringLiteral("NaiveButton"));
    EXPECT_EQ(naive->getProps("text").toString(), QStringLiteral("Naive Button"));
    EXPECT_EQ(naive->getProps("type").toString(), QStringLiteral("primary"));

    GraphicPtr el = factory.createGraphic(QStringLiteral("el-button")).value();
    EXPECT_EQ(el->type(), QStringLiteral("el-button"));

    Result<GraphicPtr> unknown = factory.createGraphic(QStringLiteral("warp-core"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), QStringLiteral("Unknown graphic type: warp-core"));
}

TEST(GraphicFactoryRegistry, ReplacementKeepsOrder)
{
    GraphicFactory factory;
    factory.registerGraphic(typeInfo(QStringLiteral("a"), constructorFor<TestShape>()));
    factory.registerGraphic(typeInfo(QStringLiteral("b"), constructorFor<TestShape>()));
    // Registering "a" again replaces the entry where it stands: there are still two types, "a"
    // still comes first, and its version is now 2.0.0.
    factory.registerGraphic(typeInfo(QStringLiteral("a"), constructorFor<TestShape>(), {}, "2.0.0"));
    const auto types = factory.getGraphicTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0]->type, QStringLiteral("a"));
    EXPECT_EQ(factory.getGraphicVersion(QStringLiteral("a")), QStringLiteral("2.0.0"));
    factory.unregisterGraphic(QStringLiteral("a"));
    EXPECT_FALSE(factory.hasGraphic(QStringLiteral("a")));
    // An unknown type yields no version at all, which differs from the "0.0.0" of a type
    // registered without one.
    EXPECT_EQ(factory.getGraphicVersion(QStringLiteral("a")), std::nullopt);
}

// Builds a migration that adds one letter to the record's "steps" text, so the final string shows
// which migrations ran and in what order. A missing "steps" reads as empty. The closure keeps only
// the pointer, so the argument must outlive it, as string literals do.
RecordMigration appendStep(const char *step)
{
    return [step](const QJsonObject &record) {
        QJsonObject out = record;
        out.insert(QStringLiteral("steps"), QString(out.value("steps").toString() + QLatin1String(step)));
        return out;
    };
}

// Each row pairs the version a type is registered at with the version found in a record, and gives
// the trail of letters that should result.
struct MigrationCase
{
    const char *name;
    const char *registered;    // version the type is registered at
    const char *recordVersion; // "" for a record without one
    const char *expectedSteps;
    const char *expectedVersion;
};

class Migrations : public ::testing::TestWithParam<MigrationCase>
{
};

TEST_P(Migrations, RunInVersionOrderUpToTheRegisteredVersion)
{
    const auto &c = GetParam();
    GraphicFactory factory;
    GraphicTypeInfo info = typeInfo(QStringLiteral("test-shape"), constructorFor<TestShape>(), {}, c.registered);
    // Listed out of order on purpose of the test: "b" at 0.2.0 must still run before "c" at 0.3.0.
    // The 0.4.0 step lies above the registered version in these rows, so "d" must not show up.
    info.migrations = {{"0.3.0", appendStep("c")}, {"0.2.0", appendStep("b")}, {"0.4.0", appendStep("d")}};
    factory.registerGraphic(info);

    QJsonObject record{{"id", "m1"}, {"type", "test-shape"}};
    // An empty text means the record gets no version member at all, which is not the same as
    // storing an empty one.
    if (*c.recordVersion)
        record.insert("version", QLatin1String(c.recordVersion));
    // The migrations write at the top level; a step trail under customProps shows on the graphic.
    const QJsonObject migrated = GraphicFactory::applyMigrations(record, info.migrations, info.version);
    EXPECT_EQ(migrated.value("steps").toString(QString()), QLatin1String(c.expectedSteps));
    GraphicPtr g = factory.createGraphicFromJSON(record).value();
    EXPECT_EQ(g->version(), QLatin1String(c.expectedVersion));
}

INSTANTIATE_TEST_SUITE_P(Cases, Migrations,
                         ::testing::Values(MigrationCase{"fromOlderVersion", "0.3.0", "0.1.0", "bc", "0.3.0"},
                                           MigrationCase{"fromMiddleVersion", "0.3.0", "0.2.0", "c", "0.3.0"},
                                           MigrationCase{"withoutVersion", "0.3.0", "", "bc", "0.3.0"},
                                           MigrationCase{"alreadyCurrent", "0.3.0", "0.3.0", "", "0.3.0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicFactoryMigrations, VersionsCompareByNumberNotText)
{
    // Parts compare as numbers, so 9 is below 10, and a missing part counts as 0, making 1.0 equal
    // to 1.0.0. With equal numbers the suffix decides, and beta comes before rc. Swapping the
    // arguments must flip the sign exactly, since the results are compared with -1, 0 and 1.
    const struct
    {
        const char *a, *b;
        int expected;
    } cases[] = {{"0.9.0", "0.10.0", -1},        {"1.0", "1.0.0", 0},  {"2.0.0", "10.0.0", -1}, {"0.3.0", "0.3.0", 0},
                 {"1.0.0-beta", "1.0.0-rc", -1}, {"0.4.1", "0.4.0", 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(compareVersions(QLatin1String(c.a), QLatin1String(c.b)), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(compareVersions(QLatin1String(c.b), QLatin1String(c.a)), -c.expected) << c.a << " " << c.b;
    }
    // Text order would put 0.10.0 before 0.9.0 and skip it.
    const MigrationMap migrations{{"0.10.0", appendStep("j")}, {"0.9.0", appendStep("i")}};
    // Starting at 0.8.0, the 0.9.0 step adds "i" and the 0.10.0 step adds "j"; afterwards the
    // record carries the target version.
    const QJsonObject migrated = GraphicFactory::applyMigrations({{"version", "0.8.0"}}, migrations, "0.10.0");
    EXPECT_EQ(migrated.value("steps").toString(), QStringLiteral("ij"));
    EXPECT_EQ(migrated.value("version").toString(), QStringLiteral("0.10.0"));
}

TEST(GraphicFactoryRegistry, TypeFromMetadataRecord)
{
    const GraphicTypeInfo info = graphicTypeFromMeta({{"type", "gauge"},
                                                      {"name", "Gauge"},
                                                      {"category", "chart"},
                                                      {"defaultWidth", 200},
                                                      {"features", QJsonObject{{"rotatable", false}}}},
                                                     constructorFor<TestShape>());
    EXPECT_EQ(info.version, QStringLiteral("0.0.0"));
    EXPECT_EQ(info.defaultWidth, 200);
    EXPECT_EQ(info.defaultHeight, 0); // not given: the factory uses 100
    // The "category" member does not fill primaryCategory, which stays empty unless it is given
    // separately.
    EXPECT_EQ(info.primaryCategory, QString());
    // Reading with a default of true means a lost "features" entry would fail the check instead of
    // passing as false.
    EXPECT_FALSE(info.meta.value("features").toObject().value("rotatable").toBool(true));
}

TEST(GraphicFactoryMigrations, UnversionedTypeNeverMigrates)
{
    GraphicFactory factory;
    GraphicTypeInfo info = typeInfo(QStringLiteral("test-shape"), constructorFor<TestShape>());
    // The callback sets this flag because it returns the record untouched, so the result alone
    // would not reveal that it had run.
    bool called = false;
    info.migrations = {{"0.2.0", [&](const QJsonObject &r) {
                            called = true;
                            return r;
                        }}};
    factory.registerGraphic(info);
    GraphicPtr g = factory.createGraphicFromJSON({{"type", "test-shape"}, {"version", "0.1.0"}}).value();
    EXPECT_FALSE(called);
    EXPECT_EQ(g->version(), QStringLiteral("0.1.0")); // the record's own version is kept
}

TEST(GraphicFactoryFromJSON, ConstructionGeometrySources)
{
    GraphicFactory factory;
    factory.registerGraphic(typeInfo(QStringLiteral("test-shape"), constructorFor<TestShape>()));
    // Position may sit in a nested "geometry" object or directly on the record, and both layouts
    // must place the graphic.
    const struct
    {
        QJsonObject record;
        QPointF position;
    } cases[] = {
        {{{"type", "test-shape"}, {"geometry", QJsonObject{{"x", 3}, {"y", 4}}}}, {3, 4}},
        {{{"type", "test-shape"}, {"x", 7}, {"y", 8}}, {7, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "placed at " << c.position.x() << "," << c.position.y());
        EXPECT_EQ(factory.createGraphicFromJSON(c.record).value()->getPosition(), c.position);
    }
    // With no type there is nothing to look up, so the load fails even though a type is
    // registered.
    EXPECT_FALSE(factory.createGraphicFromJSON({{"config", QJsonObject()}}).ok());
}

} // namespace
