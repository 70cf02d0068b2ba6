/*
 * Covers editing the points kept in a graphic's custom properties, first as a path read from a
 * bare graphic, then through pointer events sent to the tools fixture. Points are stored relative
 * to the top-left of the box, so their place on the page depends on box and rotation. The fixture
 * tests start from one two-point line with an empty history, so entries() counts only what a
 * gesture recorded. They check the points and box against the history, because one undo has to
 * bring back both.
 */
#include "tools_fixture.h"

#include "editor/tools/interaction/control_point_path.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ToolsFixture;

// Builds the stored form of a path, an array of x/y objects with numeric coordinates. Order
// matters, since points are addressed by index and the arrays are compared whole.
QJsonArray pointList(std::initializer_list<QPointF> points)
{
    QJsonArray list;
    for (const QPointF &p : points)
        list.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
    return list;
}

// Reads through the full property path, while setProps takes just the last part of it.
QJsonValue pointsOf(const GraphicPtr &g)
{
    return g->getProperty(QStringLiteral("config.customProps.points"));
}

TEST(ControlPointPath, OnlyWellFormedListsAreOffered)
{
    const struct
    {
        const char *name;
        QJsonValue points;
        bool offered;
    } cases[] = {
        {"two points", pointList({{0, 0}, {10, 5}}), true},
        {"no list", QJsonValue(), false},
        {"one point", pointList({{0, 0}}), false},
        {"a point without y", QJsonArray{QJsonObject{{"x", 1}}, QJsonObject{{"x", 2}, {"y", 2}}}, false},
        {"text coordinates", QJsonArray{QJsonObject{{"x", "1"}, {"y", 1}}, QJsonObject{{"x", 2}, {"y", 2}}}, false},
    };
    for (const auto &c : cases) {
        BaseGraphic g(QStringLiteral("rect"), 0, 0, 10, 10);
        if (!c.points.isUndefined())
            g.setProps(QStringLiteral("points"), c.points);
        EXPECT_EQ(ControlPointPath::of(g).has_value(), c.offered) << c.name;
    }
}

TEST(ControlPointPath, PointsFollowTheBoxAndItsRotation)
{
    BaseGraphic g(QStringLiteral("rect"), 100, 100, 100, 20);
    g.setProps(QStringLiteral("points"), pointList({{0, 10}, {100, 10}}));
    g.setRotation(90);
    const auto path = ControlPointPath::of(g);
    ASSERT_TRUE(path);
    // Turned about (150, 110): the left end goes to the top.
    EXPECT_NEAR(path->pagePoint(0).x(), 150, 1e-9);
    // Before turning, the left end is at (100, 110), 50 left of the centre. A quarter turn with y
    // pointing down puts it 50 above, so y = 110 - 50 = 60.
    EXPECT_NEAR(path->pagePoint(0).y(), 60, 1e-9);
    // (151, 61) is about 1.4 away from point 0 and within the tolerance of 3, while the centre is
    // 50 from either end and hits no point.
    EXPECT_EQ(path->pointAt({151, 61}, 3), 0);
    EXPECT_EQ(path->pointAt({150, 110}, 3), -1);
    // The only segment answers 1, the index of the point it ends at.
    EXPECT_EQ(path->segmentAt({150, 110}, 3), 1);
}

struct ControlPointTest : ::testing::Test, ToolsFixture
{
    GraphicPtr line;
    ControlPointTest()
    {
        line = at("line", 100, 100, 100, 20);
        line->setProps(QStringLiteral("points"), pointList({{0, 10}, {100, 10}}));
        // Must come after the setup edits, as the tests expect exact entry counts starting from 0.
        page->historyManager().clearHistory();
        edit->selectGraphic("line");
    }
};

TEST_F(ControlPointTest, DraggingAnEndPointIsOneEntryThatUndoesPointsAndBox)
{
    // (200, 110) is the right end of the line and also the middle of the box's right edge, so two
    // handles compete for the press.
    interaction->move(ev({200, 110}));
    EXPECT_EQ(interaction->hover().cursor, QStringLiteral("crosshair"));
    interaction->press(ev({200, 110}));
    ASSERT_EQ(interaction->state(), InteractionState::DraggingControlPoint) << "the point wins over the edge handle";
    interaction->move(ev({230, 150}));
    interaction->move(ev({260, 170}));
    interaction->release(ev({260, 170}));
    // The end lands 160 right of and 70 below the box's corner. That corner stays put, so the
    // untouched point keeps its (0, 10).
    EXPECT_EQ(box("line"), QRectF(100, 100, 160, 70)) << "the box grows around the moved point";
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {160, 70}})));
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(interaction->overlay().controlPoints, (std::vector<QPointF>{{100, 110}, {260, 170}}));

    page->undo();
    EXPECT_EQ(box("line"), QRectF(100, 100, 100, 20));
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}})));
    page->redo();
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {160, 70}})));
}

TEST_F(ControlPointTest, EscapePutsThePointBackAndADragBackRecordsNothing)
{
    // The left end is pulled outside the box, above and left of its corner, so aborting has to
    // restore the box's origin as well as the points.
    interaction->press(ev({100, 110}));
    interaction->move(ev({40, 20}));
    interaction->abort();
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}})));
    EXPECT_EQ(box("line"), QRectF(100, 100, 100, 20));

    // The moves in between do change the line, but the release compares equal to the start and
    // leaves no entry.
    interaction->press(ev({100, 110}));
    interaction->move(ev({140, 130}));
    interaction->move(ev({100, 110}));
    interaction->release(ev({100, 110}));
    EXPECT_EQ(entries(), 0);
}

TEST_F(ControlPointTest, DoubleClickOnASegmentInsertsAPointAsOneEntry)
{
    // The click is 1 below the line, and the new point takes the click position itself: (150, 111)
    // less the corner (100, 100) gives (50, 11).
    interaction->doubleClick(ev({150, 111}));
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {50, 11}, {100, 10}})));
    EXPECT_EQ(entries(), 1);
    interaction->doubleClick(ev({150, 111}));
    EXPECT_EQ(entries(), 1) << "a double-click on a point inserts nothing";
    page->undo();
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}})));
}

TEST_F(ControlPointTest, ResizingStretchesThePointsWithTheBoxInOneEntry)
{
    // Bottom-right handle of the 100 x 20 box at (100, 100), dragged by (100, 20).
    interaction->press(ev({200, 120}));
    ASSERT_EQ(interaction->state(), InteractionState::Resizing);
    interaction->move(ev({300, 140}));
    interaction->release(ev({300, 140}));
    EXPECT_EQ(box("line"), QRectF(100, 100, 200, 40));
    // Width and height both double, so each coordinate does too: (0, 10) becomes (0, 20) and (100,
    // 10) becomes (200, 20).
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 20}, {200, 20}})));
    EXPECT_EQ(entries(), 1);
    page->undo();
    EXPECT_EQ(box("line"), QRectF(100, 100, 100, 20));
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}})));

    interaction->press(ev({200, 120}));
    interaction->move(ev({260, 200}));
    interaction->abort();
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}}))) << "Escape puts the points back";
}

TEST_F(ControlPointTest, ALockedGraphicKeepsItsPoints)
{
    line->setLocked(true);
    interaction->press(ev({200, 110}));
    EXPECT_NE(interaction->state(), InteractionState::DraggingControlPoint);
    // Ends whatever the press may have started, so the double-click is judged on its own.
    interaction->abort();
    interaction->doubleClick(ev({150, 110}));
    EXPECT_EQ(pointsOf(line), QJsonValue(pointList({{0, 10}, {100, 10}})));
}

} // namespace
} // namespace velmora
