/*
 * Pins down how a graphic behaves when it is built, updated, rotated, hit-tested, read by path and
 * mounted. Changes enter as partial JSON through update(), which either applies them or returns an
 * error and leaves the graphic as it was. Results are read back through config(), toJSON() or the
 * getters, and propertyVersion() shows whether a write was counted. Updates that bring children
 * also need a factory, which the caller passes in.
 */
#include "core/base/virtual_clock.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_clock.h"
#include "core/graphics/graphic_factory.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;

namespace {

// Goes through config() so the tests see the stored record; a missing geometry would come back as
// an empty object, not as a failure.
QJsonObject geometryOf(const BaseGraphic &g)
{
    return g.config().value(QLatin1String("geometry")).toObject();
}

TEST(BaseGraphicConstruction, DefaultsNameAndGeometry)
{
    BaseGraphic g(QStringLiteral("tag-value"), 1, 2, 30, 40);
    EXPECT_EQ(g.config().value(QLatin1String("name")).toString(), QStringLiteral("Tag-value"));
    EXPECT_EQ(g.config().value(QLatin1String("id")).toString(), g.id());
    // A 36-character id with '4' at index 14 is the hyphenated text form of a version 4 UUID,
    // without braces.
    EXPECT_EQ(g.id().size(), 36);
    EXPECT_EQ(g.id().at(14), QLatin1Char('4'));
    const QJsonObject geometry = geometryOf(g);
    EXPECT_EQ(geometry.value(QLatin1String("rotation")).toDouble(), 0);
    EXPECT_EQ(geometry.value(QLatin1String("scale")).toDouble(), 1);
    EXPECT_TRUE(g.config().value(QLatin1String("groupId")).isNull());
    EXPECT_TRUE(g.getVisible());
    EXPECT_FALSE(g.getLocked());
}

// The last four numbers are the whole geometry expected afterwards, not just the changed members,
// so a rejected row repeats the starting 10, 20, 100, 50.
struct GeometryUpdateCase
{
    const char *name;
    QJsonObject geometry;
    bool accepted;
    const char *error;
    double x, y, width, height;
};

class GeometryUpdate : public ::testing::TestWithParam<GeometryUpdateCase>
{
};

TEST_P(GeometryUpdate, ValidatesRoundsAndKeepsOthers)
{
    const auto &c = GetParam();
    BaseGraphic g(QStringLiteral("shape"), 10, 20, 100, 50);
    const int before = g.propertyVersion();
    const Status status = g.update({{QStringLiteral("geometry"), c.geometry}});
    EXPECT_EQ(status.ok(), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(status.error(), QLatin1String(c.error));
        // A refused update must not count as a write, or whoever watches the version would react
        // to a change that never happened.
        EXPECT_EQ(g.propertyVersion(), before);
    }
    const QJsonObject geometry = geometryOf(g);
    EXPECT_EQ(geometry.value(QLatin1String("x")).toDouble(), c.x);
    EXPECT_EQ(geometry.value(QLatin1String("y")).toDouble(), c.y);
    EXPECT_EQ(geometry.value(QLatin1String("width")).toDouble(), c.width);
    EXPECT_EQ(geometry.value(QLatin1String("height")).toDouble(), c.height);
}

// Halves round upwards, not away from zero: -2.5 becomes -2 while 2.5 becomes 3, where std::round
// would give -3 for the first. Position is reported ahead of size, so a bad y hides the negative
// width beside it. Numeric strings such as "7" are refused, not converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryUpdate,
    ::testing::Values(
        GeometryUpdateCase{"xRoundsUp", {{"x", 10.6}}, true, "", 11, 20, 100, 50},
        GeometryUpdateCase{"halfRoundsTowardsPlusInfinity", {{"x", -2.5}, {"y", 2.5}}, true, "", -2, 3, 100, 50},
        GeometryUpdateCase{
            "negativeWidth", {{"width", -1}}, false, "Size dimensions must be non-negative: width", 10, 20, 100, 50},
        GeometryUpdateCase{"stringX", {{"x", "7"}}, false, "Invalid position coordinates: x", 10, 20, 100, 50},
        GeometryUpdateCase{
            "nullHeight", {{"height", QJsonValue::Null}}, false, "Invalid size dimensions: height", 10, 20, 100, 50},
        GeometryUpdateCase{
            "firstFailureWins", {{"y", "a"}, {"width", -3}}, false, "Invalid position coordinates: y", 10, 20, 100, 50},
        GeometryUpdateCase{"badRotation", {{"rotation", "90"}}, false, "Invalid rotation value", 10, 20, 100, 50},
        GeometryUpdateCase{"zeroScale", {{"scale", 0}}, false, "Invalid scale value", 10, 20, 100, 50},
        GeometryUpdateCase{"sizeRounds", {{"width", 20.4}, {"height", 0.5}}, true, "", 10, 20, 20, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BaseGraphicUpdate, RejectsOtherBadMembers)
{
    const struct
    {
        QJsonObject changes;
        const char *error;
    } cases[] = {
        {{{"zIndex", "3"}}, "Invalid zIndex value"},
        {{{"geometry", 5}}, "Invalid geometry value"},
        {{{"config", QJsonObject{{"geometry", QJsonObject{{"width", -4}}}}}},
         "Size dimensions must be non-negative: width"},
        {{{"visible", "no"}}, "Invalid visible value"},
        {{{"properties", QJsonArray{1}}}, "Invalid properties value"},
        {{{"children", QJsonArray{QJsonObject{{"config", QJsonObject()}}}}}, "Graphic record has no type"},
    };
    const GraphicFactory factory;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        BaseGraphic g(QStringLiteral("shape"));
        // Comparing the whole record before and after catches a partial write to any serialised
        // member, not just the one named in the error. The factory is empty, which is enough here
        // because the child fails for having no type.
        const QJsonObject before = g.toJSON();
        const Status status = g.update(c.changes, &factory);
        EXPECT_FALSE(status.ok()) << c.error;
        EXPECT_EQ(status.error(), QLatin1String(c.error));
        EXPECT_EQ(g.toJSON(), before) << c.error;
    }

    // New children are built by the caller's factory, never a process-wide one.
    BaseGraphic g(QStringLiteral("shape"));
    const QJsonObject before = g.toJSON();
    const QJsonObject child{{"id", "a"}, {"type", "shape"}};
    // The zIndex is valid by itself, yet it must not be applied, because the children in the same
    // update cannot be built without a factory.
    EXPECT_FALSE(g.update({{"children", QJsonArray{child}}, {"zIndex", 4}}).ok());
    EXPECT_EQ(g.toJSON(), before);
}

TEST(BaseGraphicUpdate, AppliesMembersAndKeepsIdentity)
{
    BaseGraphic g(QStringLiteral("shape"));
    const QString id = g.id();
    const QJsonArray handlers{QJsonObject{{"id", "h1"}, {"eventType", "click"}},
                              QJsonObject{{"id", "h2"}, {"eventType", "dblclick"}}};
    // The id inside config is ignored, so an update cannot change identity. The events array is
    // stored as an object keyed by handler id, and the animation is merged over its defaults:
    // "type" stays "fade-in" although only "enabled" is sent.
    ASSERT_TRUE(g.update({{"config", QJsonObject{{"id", "other"}, {"name", "Tank"}}},
                          {"style", QJsonObject{{"opacity", 0.5}}},
                          {"properties", QJsonObject{{"text", "A"}}},
                          {"events", handlers},
                          {"zIndex", 4},
                          {"animation", QJsonObject{{"enabled", true}}}})
                    .ok());
    EXPECT_EQ(g.id(), id);
    EXPECT_EQ(g.config().value("id").toString(), id);
    EXPECT_EQ(g.config().value("name").toString(), QStringLiteral("Tank"));
    EXPECT_EQ(g.getStyle().value("opacity").toDouble(), 0.5);
    EXPECT_EQ(g.getProps("text").toString(), QStringLiteral("A"));
    EXPECT_EQ(g.getZIndex(), 4);
    const QJsonObject eventHandlers = g.events()->value("eventHandlers").toObject();
    EXPECT_EQ(eventHandlers.keys(), (QStringList{"h1", "h2"}));
    EXPECT_TRUE(g.animation()->value("enabled").toBool());
    EXPECT_EQ(g.animation()->value("type").toString(), QStringLiteral("fade-in"));
}

TEST(BaseGraphicUpdate, ChildrenAreReplacedOnlyWhenAllOfThemLoad)
{
    GraphicFactory factory;
    GraphicTypeInfo info;
    info.type = QStringLiteral("shape");
    info.constructor = [](double x, double y, double w, double h) {
        return std::make_shared<BaseGraphic>(QStringLiteral("shape"), x, y, w, h);
    };
    factory.registerGraphic(info);
    BaseGraphic parent(QStringLiteral("shape"));
    // An unregistered type does not fail the load; its record becomes an opaque child, so the
    // parent ends up with two children.
    ASSERT_TRUE(parent
                    .update({{"children", QJsonArray{QJsonObject{{"id", "a"}, {"type", "shape"}},
                                                     QJsonObject{{"id", "b"}, {"type", "unregistered"}}}}},
                            &factory)
                    .ok());
    ASSERT_EQ(parent.children().size(), 2u);
    EXPECT_TRUE(parent.children()[1]->isOpaque()); // kept, not dropped

    // The id "c" appears again among its own descendants, which makes the record contain itself.
    // The failure must leave the two earlier children and the zIndex of 0 in place, even though 9
    // is acceptable.
    const QJsonObject cyclic{{"id", "c"},
                             {"type", "shape"},
                             {"children", QJsonArray{QJsonObject{{"id", "c"}, {"type", "shape"}}}}};
    const Status status = parent.update({{"children", QJsonArray{cyclic}}, {"zIndex", 9}}, &factory);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains(QStringLiteral("contains itself")));
    EXPECT_EQ(parent.children().size(), 2u);
    EXPECT_EQ(parent.getZIndex(), 0);
}

TEST(BaseGraphicRotation, NormalisesAsDocumented)
{
    // rotate() and setRotationAbsolute() wrap the result into 0 up to 360: 10 - 30 = -20 gives
    // 340, and 725 - 720 gives 5. setRotation() stores what it is given, so 725 stays 725. The
    // member pointer lets one loop run the three methods.
    const struct
    {
        double start;
        void (BaseGraphic::*op)(double);
        double arg;
        double expected;
    } cases[] = {
        {10, &BaseGraphic::rotate, -30, 340},           {350, &BaseGraphic::rotate, 20, 10},
        {0, &BaseGraphic::setRotationAbsolute, 725, 5}, {0, &BaseGraphic::setRotationAbsolute, -90, 270},
        {0, &BaseGraphic::setRotation, 725, 725},
    };
    for (const auto &c : cases) {
        BaseGraphic g(QStringLiteral("shape"));
        g.setRotation(c.start);
        (g.*c.op)(c.arg);
        EXPECT_DOUBLE_EQ(g.getRotation(), c.expected) << c.start << " " << c.arg;
    }
}

TEST(BaseGraphicHitTest, PointsAndRegions)
{
    BaseGraphic box(QStringLiteral("shape"), 0, 0, 100, 50);
    const struct
    {
        double x, y;
        bool inside;
    } points[] = {{100, 50, true}, {0, 0, true}, {100.5, 10, false}, {50, 51, false}};
    for (const auto &p : points)
        EXPECT_EQ(box.containsPoint(p.x, p.y), p.inside) << p.x << "," << p.y;

    // Points on the edge are inside, but regions that only touch the edge do not hit, and neither
    // does an empty one. Negative sizes are normalised first: 120, 60, -30, -20 covers x 90 to 120
    // and y 40 to 60, which overlaps the box.
    const struct
    {
        double x, y, w, h;
        bool hits;
    } regions[] = {{100, 0, 10, 10, false},  {99, 0, 10, 10, true},     {0, 50, 10, 10, false},
                   {-5, -5, 200, 200, true}, {120, 60, -30, -20, true}, {100, 50, 0, 0, false}};
    for (const auto &r : regions)
        EXPECT_EQ(box.intersectsRegion(r.x, r.y, r.w, r.h), r.hits) << r.x << "," << r.y;
}

TEST(BaseGraphicHitTest, RotatedBoxIsTestedAsDrawn)
{
    // 100x20 bar centred on (50,10), turned upright: it covers x 40..60, y -40..60.
    BaseGraphic bar(QStringLiteral("shape"), 0, 0, 100, 20);
    bar.setRotation(90);
    // Points at x 5 and 95 lie in the unrotated bar but outside the upright one, while y -30 and
    // 55 are the reverse; 60, 60 is the rotated corner and counts as inside.
    const struct
    {
        double x, y;
        bool inside;
    } points[] = {{50, -30, true}, {50, 55, true}, {5, 10, false}, {95, 10, false}, {60, 60, true}};
    for (const auto &p : points)
        EXPECT_EQ(bar.containsPoint(p.x, p.y), p.inside) << p.x << "," << p.y;

    EXPECT_FALSE(bar.intersectsRegion(0, 0, 30, 20));   // inside the unrotated box only
    EXPECT_TRUE(bar.intersectsRegion(45, -45, 10, 10)); // above the unrotated box
    EXPECT_FALSE(bar.intersectsRegion(60, 0, 10, 10));  // touching the rotated edge
    EXPECT_EQ(bar.getBounds(), QRectF(40, -40, 20, 100));

    // The half diagonal is about 70.7, so the top tip is near y -20.7 and 50, -20 is just inside.
    // The region's nearest corner, 5, 5, is 45 + 45 = 90 from the centre along the axes, more than
    // 70.7. A test against the bounding box alone would wrongly report a hit.
    BaseGraphic diamond(QStringLiteral("shape"), 0, 0, 100, 100);
    diamond.setRotation(45);
    EXPECT_FALSE(diamond.containsPoint(2, 2)); // the corner of the unrotated square
    EXPECT_TRUE(diamond.containsPoint(50, -20));
    EXPECT_FALSE(diamond.intersectsRegion(0, 0, 5, 5));
}

TEST(BaseGraphicProperties, PathReadsAndDefaults)
{
    BaseGraphic g(QStringLiteral("shape"));
    g.setProps(QStringLiteral("nested"), QJsonObject{{"empty", QJsonValue::Null}});
    g.update({{"events", QJsonArray{QJsonObject{{"id", "h1"}}}}});
    // Where 5 is expected, the path led nowhere and the default passed to getProperty() came back.
    // A stored null counts as found and is returned as null, but stepping further through a null
    // or a string gives the default.
    const struct
    {
        const char *path;
        QJsonValue expected;
    } cases[] = {
        {"config.customProps.missing", 5},
        {"config.customProps.nested.empty", QJsonValue::Null},
        {"config.customProps.nested.empty.deeper", 5},
        {"config.name.length", 5}, // walks into a string
        {"events.eventHandlers.h1.id", "h1"},
        {"animation.type", "fade-in"},
        {"config.geometry.width", 100},
        {"nothing.here", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.getProperty(QLatin1String(c.path), 5), c.expected) << c.path;
}

TEST(BaseGraphicProperties, WritesCreateRecordsAndRefusePrimitives)
{
    BaseGraphic g(QStringLiteral("shape"));
    EXPECT_TRUE(g.setProperty(QStringLiteral("config.customProps.a.b"), 3));
    EXPECT_EQ(g.getProps(QStringLiteral("a")).toObject().value("b").toInt(), 3);
    // Taken after the accepted write, so the two refusals below can be shown to leave it alone:
    // one would step into the string held by "name", the other would store a number as the id.
    const int version = g.propertyVersion();
    EXPECT_FALSE(g.setProperty(QStringLiteral("config.name.x"), 1));
    EXPECT_FALSE(g.setProperty(QStringLiteral("config.id"), 12));
    EXPECT_EQ(g.propertyVersion(), version);
    EXPECT_TRUE(g.setProperty(QStringLiteral("config.id"), QStringLiteral("fresh")));
    EXPECT_EQ(g.id(), QStringLiteral("fresh"));
}

TEST(BaseGraphicProperties, CacheIsEmptiedByEveryCountedWrite)
{
    BaseGraphic g(QStringLiteral("shape"));
    EXPECT_FALSE(g.isCacheValid()); // nothing is cached before the first counted write
    g.setProps(QStringLiteral("v"), 1);
    EXPECT_TRUE(g.isCacheValid());
    // Reading before the next write gives the cache a chance to hold the old value; a write that
    // failed to empty it would make the following read return 1 again. setPosition() rounds too,
    // so 5.5 reads back as 6.
    EXPECT_EQ(g.getProps(QStringLiteral("v")).toInt(), 1);
    g.setProps(QStringLiteral("v"), 2);
    EXPECT_EQ(g.getProps(QStringLiteral("v")).toInt(), 2);
    g.update({{"properties", QJsonObject{{"v", 3}}}});
    EXPECT_EQ(g.getProps(QStringLiteral("v")).toInt(), 3);
    g.setPosition(4.4, 5.5);
    EXPECT_EQ(g.getProperty(QStringLiteral("config.geometry.y")).toDouble(), 6);
}

// Stores ids in call order instead of animating, so a test can tell both whether and how often it
// was asked.
class RecordingPageContext : public GraphicPageContext
{
public:
    void playEnterAnimation(BaseGraphic &graphic) override { played.append(graphic.id()); }
    void stopEnterAnimation(const QString &id) override { stopped.append(id); }
    QStringList played, stopped;
};

TEST(BaseGraphicLifecycle, MountAsksThePageContext)
{
    RecordingPageContext context;
    BaseGraphic g(QStringLiteral("shape"));
    g.onMounted(); // no context yet: nothing happens
    g.setPageContext(&context);
    g.onMounted();
    g.onUnmounted();
    // With the context detached, the second unmount must reach nobody, which is why each list ends
    // with a single id.
    g.setPageContext(nullptr);
    g.onUnmounted();
    EXPECT_EQ(context.played, QStringList{g.id()});
    EXPECT_EQ(context.stopped, QStringList{g.id()});
}

TEST(GraphicIds, CopiedIdUsesTypeTimeAndRandomSuffix)
{
    // The clock is declared before the override that refers to it, so it is destroyed after it.
    // Pinning the time makes the middle part predictable: 1700000000000 in base 36 is "loyw3v28".
    // The split relies on a type without a hyphen.
    const VirtualClock clock(1700000000000);
    const graphic_clock::ScopedClockOverride stamps(clock);
    const QString id = generateGraphicId(QStringLiteral("button"));
    const QStringList parts = id.split(QLatin1Char('-'));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("button"));
    EXPECT_EQ(parts[1], QStringLiteral("loyw3v28"));
    EXPECT_EQ(parts[2].size(), 6);
}

} // namespace
