/*
 * Checks that a graphic survives the trip through its JSON record, and what is defaulted, dropped
 * or refused on the way. The tests build records in memory, load them through the factory or
 * directly with fromJSON, then look at the live graphic and at what toJSON writes back. Covered
 * are current and older layouts, child lists, malformed input and types the factory does not know.
 */
#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_factory.h"
#include "graphic_test_types.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmora;
using velmora::test::TestShape;

namespace {

class GraphicRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Google Test builds a new fixture for each test, so the factory starts fresh and needs
        // the type registered before a "test-shape" record can become a TestShape.
        factory.registerGraphic(test::typeInfo(QStringLiteral("test-shape"), constructorFor<TestShape>()));
    }
    // A refused record is reported as a non-fatal failure together with the factory's error, and
    // the caller then receives null. Tests that dereference the result at once therefore count on
    // the record being accepted.
    GraphicPtr load(const QJsonObject &record)
    {
        Result<GraphicPtr> g = factory.createGraphicFromJSON(record);
        EXPECT_TRUE(g.ok()) << g.error().toStdString();
        return g.ok() ? g.value() : nullptr;
    }
    GraphicFactory factory;
};

TEST_F(GraphicRecord, RoundTripIsStable)
{
    TestShape shape(1, 2, 3, 4);
    // Events go in as an array here, while the eventHandlers records further down use an object.
    shape.update({{"properties", QJsonObject{{"text", "x"}}},
                  {"events", QJsonArray{QJsonObject{{"id", "h1"}}}},
                  {"dataSource", QJsonObject{{"enabled", true}, {"dataField", "a.b"}}}});
    const QJsonObject first = shape.toJSON();
    const GraphicPtr loaded = load(first);
    // QJsonObject compares by content, so a key that is added, lost or retyped in either direction
    // breaks the equality.
    EXPECT_EQ(loaded->toJSON(), first);
    EXPECT_EQ(loaded->id(), shape.id());
}

TEST_F(GraphicRecord, VersionDefaultsAndUnknownConfigKeys)
{
    BaseGraphic plain(QStringLiteral("shape"));
    // An unknown key set through a config path is not written out when this graphic is saved.
    // Compare the unregistered type at the end, whose unknown keys are kept.
    plain.setProperty(QStringLiteral("config.scratch"), 1);
    const QJsonObject record = plain.toJSON();
    EXPECT_EQ(record.value("version").toString(), QStringLiteral("1.0"));
    EXPECT_FALSE(record.value("config").toObject().contains("scratch"));
    // isNull() is false for a missing key, so this demands an explicit null for groupId, whereas
    // children must not be there at all when there are none.
    EXPECT_TRUE(record.value("config").toObject().value("groupId").isNull());
    EXPECT_FALSE(record.value("config").toObject().contains("children"));
}

TEST_F(GraphicRecord, ObjectTargetsAreStrippedFromLinksButKeptInConfig)
{
    // This target is an object as well, but it belongs to a value mapping inside customProps,
    // where stripping must not reach.
    const QJsonObject mapping{
        {"entries",
         QJsonArray{QJsonObject{{"value", 1}, {"target", QJsonObject{{"status", "run"}, {"fill", "#00ff00FF"}}}}}}};
    const QJsonObject record{
        {"id", "g1"},
        {"type", "test-shape"},
        {"config",
         QJsonObject{{"id", "g1"}, {"type", "test-shape"}, {"customProps", QJsonObject{{"valueMap", mapping}}}}},
        {"dataSource", QJsonObject{{"target", QJsonObject{{"loop", true}}}, {"dataField", "v"}}},
        {"events", QJsonObject{{"target", "kept?"}, {"payload", QJsonObject{{"target", "string stays"}}}}},
    };
    const GraphicPtr g = load(record);
    EXPECT_FALSE(g->dataSource()->contains("target"));
    // The target directly under events goes although it is a string, while the one a level down in
    // payload stays.
    EXPECT_FALSE(g->events()->contains("target"));
    EXPECT_EQ(g->events()->value("payload").toObject().value("target").toString(), QStringLiteral("string stays"));
    EXPECT_EQ(g->getProps("valueMap").toObject(), mapping);
    // The back-reference is served from the configuration and cannot be overwritten.
    EXPECT_EQ(g->getProperty("dataSource.target.id").toString(), QStringLiteral("g1"));
    EXPECT_FALSE(g->setProperty("dataSource.target", QJsonObject{{"x", 1}}));
    // The target served on reading must not leak into the saved data source, and the mapping's own
    // target has to come out untouched.
    const QJsonObject saved = g->toJSON().value("config").toObject();
    EXPECT_FALSE(saved.value("dataSource").toObject().contains("target"));
    EXPECT_EQ(saved.value("customProps").toObject().value("valueMap").toObject(), mapping);
}

TEST_F(GraphicRecord, OlderTopLevelPlacementsAreReadAndWin)
{
    // The animation is given twice, "inner" inside config and "outer" beside it, to show which one
    // is taken. Events and children exist only at the top level.
    const QJsonObject record{
        {"id", "old"},
        {"type", "test-shape"},
        {"config", QJsonObject{{"id", "old"}, {"animation", QJsonObject{{"type", "inner"}}}}},
        {"animation", QJsonObject{{"type", "outer"}}},
        {"events", QJsonObject{{"eventHandlers", QJsonObject{{"h", QJsonObject()}}}}},
        {"children", QJsonArray{QJsonObject{{"id", "c1"}, {"type", "test-shape"}}}},
    };
    const GraphicPtr g = load(record);
    EXPECT_EQ(g->animation()->value("type").toString(), QStringLiteral("outer"));
    EXPECT_TRUE(g->events()->value("eventHandlers").toObject().contains("h"));
    ASSERT_EQ(g->children().size(), 1u);
    // Saving moves the older placements into config, so the outer animation and the child are
    // looked up there.
    const QJsonObject config = g->toJSON().value("config").toObject();
    EXPECT_EQ(config.value("animation").toObject().value("type").toString(), QStringLiteral("outer"));
    EXPECT_EQ(config.value("children").toArray().size(), 1);
}

TEST_F(GraphicRecord, ChildrenKeepTheirIds)
{
    TestShape parent(0, 0, 10, 10);
    std::vector<GraphicPtr> children{std::make_shared<TestShape>(1, 1, 1, 1), std::make_shared<TestShape>(2, 2, 2, 2)};
    // The shapes are built without an explicit id, so the ids they hold are noted before saving
    // and compared in order after the reload.
    const QStringList ids{children[0]->id(), children[1]->id()};
    parent.setChildren(children);
    const GraphicPtr loaded = load(parent.toJSON());
    ASSERT_EQ(loaded->children().size(), 2u);
    // The extra parentheses keep the commas in the braces from being read as macro argument
    // separators.
    EXPECT_EQ((QStringList{loaded->children()[0]->id(), loaded->children()[1]->id()}), ids);
}

TEST_F(GraphicRecord, BadChildrenAreRefusedAndTheRestLoads)
{
    // A child that names its own ancestor, and a chain deeper than the limit.
    QJsonObject deep{{"id", "leaf"}, {"type", "test-shape"}};
    // The loop runs MAX_CHILD_DEPTH + 1 times and each pass wraps the chain so far as an only
    // child. With a limit of 2 it would give n2 > n1 > n0 > leaf.
    for (int i = 0; i <= BaseGraphic::MAX_CHILD_DEPTH; ++i)
        deep = {{"id", QStringLiteral("n%1").arg(i)}, {"type", "test-shape"}, {"children", QJsonArray{deep}}};
    const QJsonObject record{
        {"id", "root"},
        {"type", "test-shape"},
        {"config", QJsonObject{{"name", "Root"}}},
        {"children", QJsonArray{QJsonObject{{"id", "root"}, {"type", "test-shape"}},
                                QJsonObject{{"id", "ok"}, {"type", "test-shape"}}, deep}},
    };
    TestShape target(0, 0, 1, 1);
    // Called directly instead of through load(), so that both the error status and the partly
    // loaded graphic can be examined.
    const Status status = target.fromJSON(record, factory);
    EXPECT_FALSE(status.ok());
    // One status carries both messages, which means loading goes on after the first refusal and
    // collects the rest.
    EXPECT_TRUE(status.error().contains(QStringLiteral("contains itself")));
    EXPECT_TRUE(status.error().contains(QStringLiteral("nested deeper")));
    EXPECT_EQ(target.config().value("name").toString(), QStringLiteral("Root"));
    ASSERT_EQ(target.children().size(), 2u); // "ok" and the deep chain, cut at the limit
    EXPECT_EQ(target.children()[0]->id(), QStringLiteral("ok"));
}

TEST_F(GraphicRecord, VersionComesFromTheRecordElseTheFactory)
{
    factory.registerGraphic(test::typeInfo(QStringLiteral("versioned"), constructorFor<TestShape>(), {}, "0.2.0"));
    EXPECT_EQ(load({{"type", "versioned"}})->version(), QStringLiteral("0.2.0"));
    // A version in the record is kept even when the registered one is higher.
    EXPECT_EQ(load({{"type", "versioned"}, {"version", "0.1.0"}})->version(), QStringLiteral("0.1.0"));
}

TEST_F(GraphicRecord, MalformedRecordsLoadWithoutCrashing)
{
    // Each record has a wrong JSON type where an object, array or string belongs, or a child that
    // cannot be built. All of them must still load, with unusable parts ignored.
    const QJsonObject cases[] = {
        {{"type", "test-shape"}, {"config", QJsonArray{1, 2}}},
        {{"type", "test-shape"},
         {"config", QJsonObject{{"geometry", "big"}, {"style", 4}, {"customProps", QJsonArray()}}}},
        {{"type", "test-shape"}, {"children", "none"}, {"events", 5}, {"dataSource", QJsonArray()}},
        {{"type", "test-shape"}, {"children", QJsonArray{7, QJsonValue::Null, QJsonObject{{"type", ""}}}}},
        {{"type", "test-shape"}, {"id", 12}, {"config", QJsonObject{{"id", QJsonArray()}, {"type", 3}}}},
    };
    for (const QJsonObject &record : cases) {
        SCOPED_TRACE(QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
        const GraphicPtr g = load(record);
        ASSERT_TRUE(g);
        // Neither a missing id nor one of the wrong type may leave the graphic without an id.
        EXPECT_FALSE(g->id().isEmpty());
        EXPECT_EQ(g->type(), QStringLiteral("test-shape"));
        // Unusable geometry must not make the shape cover a point this far away.
        EXPECT_FALSE(g->containsPoint(1e9, 1e9));
        // Moving and updating afterwards shows that the graphic is still usable, and that a width
        // can be stored even where geometry was text before.
        g->setPosition(3, 4);
        EXPECT_TRUE(g->update({{"geometry", QJsonObject{{"width", 5}}}}).ok());
        EXPECT_EQ(g->toJSON().value("config").toObject().value("geometry").toObject().value("width").toDouble(), 5);
    }
}

TEST_F(GraphicRecord, UnregisteredTypeSavesBackUnchanged)
{
    // The type is not registered, and "vendor" and "pluginOnly" stand for data that only the
    // absent plugin would understand.
    const QByteArray text = R"({"id":"p1","type":"mines-ballvalve","version":"0.2.0","vendor":{"x":1},
        "config":{"id":"p1","type":"mines-ballvalve","geometry":{"x":5,"y":6,"width":70,"height":80},
        "pluginOnly":[1,2,3],"customProps":{"opening":30}},"events":{"eventHandlers":{}}})";
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    const GraphicPtr g = load(record);
    EXPECT_TRUE(g->isOpaque());
    EXPECT_EQ(g->toJSON(), record);
    // The size is still read from the stored geometry, so an opaque graphic can be placed and
    // selected by its bounds.
    EXPECT_EQ(g->getSize(), QSizeF(70, 80));

    // Once the graphic is changed, the record can no longer be returned as it came: x is updated
    // and events moves into config, but the unknown keys have to survive.
    g->setPosition(50, 60);
    const QJsonObject moved = g->toJSON();
    EXPECT_EQ(moved.value("vendor"), record.value("vendor"));
    const QJsonObject config = moved.value("config").toObject();
    EXPECT_EQ(config.value("pluginOnly"), record.value("config").toObject().value("pluginOnly"));
    EXPECT_EQ(config.value("geometry").toObject().value("x").toDouble(), 50);
    EXPECT_FALSE(moved.contains("events")); // written inside config now
    EXPECT_TRUE(config.contains("events"));
    EXPECT_FALSE(config.contains("groupMembers")); // no defaults the record never had

    // Reloading the same object (as undo does) gives the record back exactly.
    ASSERT_TRUE(g->fromJSON(record, factory).ok());
    // Equality after the move above shows that a reload also discards the edited state, with
    // events back at the top level.
    EXPECT_EQ(g->toJSON(), record);
}

} // namespace
