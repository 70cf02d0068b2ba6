/*
 * Tests CanvasInteraction without a widget: press, move, release, abort and doubleClick are called
 * with events built by ev, and the results are read from the page, the selection, the overlay and
 * the history. ev takes view coordinates, which equal page units until setView changes zoom and
 * origin. A gesture changes graphics while it runs and ends with release, which records at most
 * one entry, or with abort, which puts things back. Tests that need a new page for each case drop
 * the interaction before the page is replaced. Setup edits such as grouping are followed by
 * clearHistory, so that entries counts the gesture alone.
 */
#include "tools_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineF>
#include <QtMath>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ToolsFixture;

namespace {

class CanvasInteractionTest : public ::testing::Test, public ToolsFixture
{
protected:
    // Ids in selection order; the tests compare that order too, except where they sort.
    QStringList selected() const { return edit->selectedGraphicIds(); }
};

// selectMultiple treats the ids according to the mode. ADDITIVE toggles them: starting from a, b,
// the ids b, c drop b and add c. SUBTRACTIVE removes b and ignores c, which isn't selected. BOX
// replaces the selection in the given order, and SINGLE without ids clears it.
TEST_F(CanvasInteractionTest, SelectionManagerModes)
{
    at("a", 0, 0);
    at("b", 100, 0);
    at("c", 200, 0);
    SelectionManager manager(*edit);
    const struct
    {
        SelectionMode mode;
        QStringList start, ids, expected;
    } cases[] = {
        {SelectionMode::SINGLE, {"a"}, {"b", "c", "a"}, {"b"}}, // only the first
        {SelectionMode::SINGLE, {"a"}, {}, {}},
        {SelectionMode::ADDITIVE, {"a", "b"}, {"b", "c"}, {"a", "c"}},
        {SelectionMode::SUBTRACTIVE, {"a", "b"}, {"b", "c"}, {"a"}},
        {SelectionMode::BOX, {"a"}, {"c", "b"}, {"c", "b"}},
    };
    for (const auto &c : cases) {
        // Each case begins from its own selection, so the rows don't depend on one another.
        edit->selectMultipleGraphics(c.start);
        manager.setMode(c.mode);
        manager.selectMultiple(c.ids);
        EXPECT_EQ(selected(), c.expected) << selectionModeName(c.mode).toStdString();
    }
    edit->selectMultipleGraphics({"a"});
    manager.setMode(SelectionMode::BOX);
    manager.select("b");
    EXPECT_EQ(selected(), QStringList({"a"})) << "select in BOX mode changes nothing";
}

// The steps build on one another: the expected list of one is the starting selection of the next,
// so their order matters.
TEST_F(CanvasInteractionTest, ClickShiftAndCtrlSelection)
{
    at("a", 0, 0);
    at("b", 100, 0);
    const struct
    {
        QPointF point;
        bool shift, ctrl;
        QStringList expected;
    } steps[] = {
        {{10, 10}, false, false, {"a"}},      {{110, 10}, true, false, {"a", "b"}}, // shift adds
        {{110, 10}, true, false, {"a"}},      // shift on a selected one removes it
        {{110, 10}, false, true, {"a", "b"}}, // ctrl toggles too
        {{110, 10}, true, true, {"a"}},       // both remove
        {{500, 500}, false, false, {}},       // empty space clears
    };
    for (const auto &s : steps) {
        click(s.point, s.shift, s.ctrl);
        EXPECT_EQ(selected(), s.expected) << s.point.x() << s.shift << s.ctrl;
    }
    // Selection changes are no page edits.
    EXPECT_EQ(entries(), 0);
}

TEST_F(CanvasInteractionTest, DragOfAMultiSelectionKeepsItAndRecordsOneEntry)
{
    at("a", 0, 0);
    at("b", 100, 0);
    at("c", 200, 0);
    edit->selectMultipleGraphics({"a", "b", "c"});
    interaction->setSnapToGrid(false);
    interaction->press(ev({110, 10}));
    interaction->move(ev({200, 100}));
    // Back at the start, but the gesture did leave it. It therefore counts as a drag without net
    // change and not as a click, which would have left only b selected.
    interaction->move(ev({110, 10}));
    interaction->release(ev({110, 10}));
    EXPECT_EQ(entries(), 0) << "a drag that ends where it started records nothing";
    // The << inside the parentheses appends c to the expected list; the one after them starts the
    // message.
    EXPECT_EQ(selected(), QStringList({"a", "b"}) << "c") << "the selection survives";

    drag({110, 10}, {110, 70});
    EXPECT_EQ(selected(), QStringList({"a", "b", "c"})) << "a drag is not a click";
    ASSERT_EQ(entries(), 1);
    // One entry holds a change for each of the three graphics, so a single undo takes them all
    // back.
    EXPECT_EQ(page->historyManager().historyChanges().front()->changeCount(), 3);
    EXPECT_EQ(box("c").topLeft(), QPointF(200, 60));
    page->undo();
    EXPECT_EQ(box("c").topLeft(), QPointF(200, 0));
}

TEST_F(CanvasInteractionTest, SmallJitterIsStillAClick)
{
    at("a", 0, 0);
    at("b", 100, 0);
    edit->selectMultipleGraphics({"a", "b"});
    // A move of (2, 1) is too short to count as a drag, so the release acts as a click and narrows
    // the selection to b.
    drag({110, 10}, {112, 11});
    EXPECT_EQ(selected(), QStringList({"b"}));
    EXPECT_EQ(box("b").topLeft(), QPointF(100, 0));
    EXPECT_EQ(entries(), 0);
}

TEST_F(CanvasInteractionTest, GridSnapMovesTheAnchorAndKeepsOffsets)
{
    at("a", 13, 7);
    at("b", 1000, 1000, 40, 40); // far away: no alignment target
    at("c", 20, 41);
    click({20, 20});
    // a would land on (43, 7); each coordinate goes to the nearest multiple of 20, giving (40, 0).
    drag({20, 20}, {50, 20});
    EXPECT_EQ(box("a").topLeft(), QPointF(40, 0));

    edit->selectMultipleGraphics({"a", "c"});
    drag({50, 10}, {73, 33});
    // The anchor a goes from (40, 0) by (23, 23) to (63, 23), rounded to (60, 20); c follows by the same amount.
    EXPECT_EQ(box("a").topLeft(), QPointF(60, 20));
    EXPECT_EQ(box("c").topLeft(), QPointF(40, 61));
}

TEST_F(CanvasInteractionTest, SmartGuideAlignsTheReferenceAndTheOthersFollow)
{
    at("target", 300, 300, 100, 40);
    at("a", 0, 0);
    at("b", 50, 100);
    interaction->setSnapToGrid(false);
    edit->selectMultipleGraphics({"a", "b"});
    interaction->press(ev({10, 10}));
    // Both graphics shift 5 further than the pointer: a from 295 to 300 and b from 345 to 350. No
    // edge or centre is near in y, so both keep the 137.
    interaction->move(ev({10 + 295, 10 + 137})); // a's left edge 5 from the target's
    EXPECT_EQ(interaction->overlay().alignTargets.front().type, QStringLiteral("left"));
    interaction->release(ev({305, 147}));
    EXPECT_EQ(box("a").topLeft(), QPointF(300, 137));
    EXPECT_EQ(box("b").topLeft(), QPointF(350, 237));
    EXPECT_TRUE(interaction->overlay().alignTargets.empty()) << "cleared at the end of the drag";
}

// On the grid the indicator is the snapped corner: (23, 137) becomes (20, 140) with a grid of 20
// and (0, 150) with 50. For edges, centres and guides its x is that of the line hit and its y is
// the middle of a, 137 + 20 = 157. In the centres case a's middle is at 333 + 20 = 353, 3 away
// from the other centre at 350.
TEST_F(CanvasInteractionTest, SnapIndicatorsMarkWhereTheDragSnapped)
{
    const struct
    {
        const char *name;
        bool grid;
        double gridSize;
        double targetX; // "a" (40 x 40 at the origin) is dragged to (targetX, 137)
        SnapIndicator expected;
    } cases[] = {
        {"grid corner", true, 20, 23, {QStringLiteral("grid"), {20, 140}}},
        {"configured grid", true, 50, 23, {QStringLiteral("grid"), {0, 150}}},
        {"left edges", false, 20, 295, {QStringLiteral("edge"), {300, 157}}},
        {"centres", false, 20, 333, {QStringLiteral("center"), {350, 157}}},
        {"guide line", false, 20, 199, {QStringLiteral("guide"), {203, 157}}},
    };
    for (const auto &c : cases) {
        // The interaction works on edit, which goes with the old page, so it is dropped first and
        // built anew afterwards.
        interaction.reset();
        replacePage();
        interaction = std::make_unique<CanvasInteraction>(*edit, align);
        at("other", 300, 600, 100, 40);
        at("a", 0, 0);
        // Present in each case, but only the last one brings a near it.
        page->addGuideLine(203, QStringLiteral("vertical"));
        interaction->setSnapToGrid(c.grid);
        interaction->setGridSize(c.gridSize);
        edit->selectGraphic("a");
        interaction->press(ev({10, 10}));
        // The press was 10 inside a, so this pointer position puts a's corner at (targetX, 137)
        // before snapping.
        interaction->move(ev({10 + c.targetX, 10 + 137}));
        const std::vector<SnapIndicator> shown = interaction->overlay().snapIndicators;
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown.front(), c.expected) << c.name << " at " << shown.front().at.x() << "," << shown.front().at.y();
        interaction->release(ev({10 + c.targetX, 10 + 137}));
        EXPECT_TRUE(interaction->overlay().snapIndicators.empty()) << "cleared at the end of the drag";
    }
}

// A view point is page * zoom + 30. a's left edge stops at 197, 6 page units from the guide, which
// is 3 view pixels at zoom 0.5 but 12 at zoom 2. Snapping at both shows that the distance is
// measured on the page.
TEST_F(CanvasInteractionTest, GuideLinesCompareInPageUnitsAtAnyZoom)
{
    at("a", 0, 0);
    page->addGuideLine(203, QStringLiteral("vertical"));
    interaction->setSnapToGrid(false);
    for (double zoom : {0.5, 2.0}) {
        interaction->setView(zoom, {30, 30});
        // The previous round left a at 203, so it starts over at the origin.
        page->findGraphicById("a")->setPosition(0, 0);
        edit->selectGraphic("a");
        interaction->press(ev(QPointF(20, 20) * zoom + QPointF(30, 30)));
        interaction->move(ev(QPointF(217, 20) * zoom + QPointF(30, 30))); // left edge at 197
        interaction->release(ev(QPointF(217, 20) * zoom + QPointF(30, 30)));
        EXPECT_EQ(box("a").left(), 203) << zoom;
    }
}

TEST_F(CanvasInteractionTest, GuideLinesAreDraggedInPageUnitsAndRemovedByDoubleClick)
{
    const QString id = page->addGuideLine(100, QStringLiteral("horizontal"));
    interaction->setView(2, {30, 30});
    interaction->move(ev({400, 231})); // page y 100.5
    // Half a unit beside the line is close enough to grab it.
    EXPECT_EQ(interaction->hover().cursor, QStringLiteral("row-resize"));
    interaction->press(ev({400, 231}));
    interaction->move(ev({400, 330}));
    interaction->release(ev({400, 330}));
    // The line takes the pointer's place, (330 - 30) / 2 = 150, rather than adding the 49.5 units
    // moved to the old 100.
    EXPECT_EQ(page->getGuideLine(id)->position, 150);

    interaction->press(ev({400, 330}));
    interaction->move(ev({400, 500}));
    // The pointer is at page y (500 - 30) / 2 = 235 when the gesture is dropped.
    interaction->abort();
    EXPECT_EQ(page->getGuideLine(id)->position, 150) << "Escape puts the line back";
    EXPECT_EQ(page->toJSON().value("guideLines").toArray().at(0).toObject().value("position").toDouble(), 150)
        << "the page saves where the line was dragged";

    // Page x is (10 - 30) / 2 = -10, left of the page; a horizontal line is hit by its y alone.
    interaction->doubleClick(ev({10, 330}));
    EXPECT_FALSE(page->getGuideLine(id).has_value());
    EXPECT_EQ(entries(), 0) << "guide lines are no page edits";
}

TEST_F(CanvasInteractionTest, AGuideDraggedOutOfARulerIsPlacedInPageUnitsAndEscapeTakesItAway)
{
    interaction->setView(2, {30, 30});
    // The gesture begins on the ruler without a press; move and release then carry it on like any
    // other.
    ASSERT_TRUE(interaction->beginGuideFromRuler(QStringLiteral("vertical"), ev({30, 10})));
    interaction->move(ev({430, 300}));
    interaction->release(ev({430, 300}));
    ASSERT_EQ(page->getAllGuideLines().size(), 1u);
    // (430 - 30) / 2 = 200; the y of the pointer plays no part for a vertical line.
    EXPECT_EQ(page->getAllGuideLines().front().position, 200);

    interaction->beginGuideFromRuler(QStringLiteral("horizontal"), ev({300, 30}));
    interaction->move(ev({300, 90}));
    // The line came into being with this gesture, so abort removes it and leaves the first one.
    interaction->abort();
    EXPECT_EQ(page->getAllGuideLines().size(), 1u);
    // An unknown orientation is refused and starts no gesture.
    EXPECT_FALSE(interaction->beginGuideFromRuler(QStringLiteral("diagonal"), ev({0, 0})));
    EXPECT_EQ(entries(), 0);
}

TEST_F(CanvasInteractionTest, ResizeFromHandles)
{
    at("a", 100, 100, 50, 40);
    edit->selectGraphic("a");
    // The top-left handle is pulled far past the opposite corner (150, 140). The size stops at 10
    // x 10 and the box doesn't flip, which puts its top-left corner at (140, 130).
    drag({100, 100}, {600, 600});
    EXPECT_EQ(box("a"), QRectF(140, 130, 10, 10)) << "bottom-right corner stays";
    EXPECT_EQ(entries(), 1);
    drag({150, 140}, {170, 150}); // bottom-right handle
    // Grown by (20, 10). Grid snapping hasn't been turned off, yet the corner stays at (170, 150)
    // and isn't rounded to multiples of 20 as a moved graphic would be.
    EXPECT_EQ(box("a"), QRectF(140, 130, 30, 20));
    page->undo();
    page->undo();
    EXPECT_EQ(box("a"), QRectF(100, 100, 50, 40));
}

TEST_F(CanvasInteractionTest, RotatedGraphicResizesAlongItsOwnAxesAndIsHitInItsDrawnBox)
{
    GraphicPtr a = at("a", 0, 0, 100, 20);
    a->setRotation(90);
    page->historyManager().clearHistory();
    // Drawn as a 20 x 100 column centred on (50, 10).
    click({50, 50});
    // (50, 50) lies in the drawn column, which spans y -40 to 60, but outside the stored box,
    // whose y ends at 20.
    EXPECT_EQ(selected(), QStringList({"a"}));
    click({90, 10});
    EXPECT_TRUE(selected().isEmpty()) << "outside the turned box although inside the stored one";

    edit->selectGraphic("a");
    // The RIGHT handle is drawn at (50, 60); dragging it down 20 lengthens the box by 20.
    drag({50, 60}, {50, 80});
    // Pulling down the page changes the width, because the turned box's own x axis points down.
    EXPECT_EQ(box("a").size(), QSizeF(120, 20));
    // The LEFT handle stays drawn where it was.
    const SelectionFrame frame{box("a"), 90, true};
    // For the left end to stay, the stored box has to move as well: the centre goes from (50, 10)
    // to about (50, 20), so the box becomes about (-10, 10, 120, 20). toPage turns its left anchor
    // back to about (50, -40).
    EXPECT_NEAR(frame.toPage(SelectionFrame::handleAnchor(frame.rect, ResizeHandle::LEFT)).y(), -40, 1);
}

TEST_F(CanvasInteractionTest, RotateWithTheHandleIsOneEntry)
{
    GraphicPtr a = at("a", 0, 0, 100, 100);
    a->setRotation(350);
    // Drops any entry the setup made, so that the count below covers the turn only.
    page->historyManager().clearHistory();
    edit->selectGraphic("a");
    const SelectionFrame frame = *SelectionFrame::of({a});
    const QPointF handle = frame.rotationHandleCentre(1);
    const QPointF centre = frame.rect.center();
    const double r = QLineF(centre, handle).length();
    // 20 degrees beyond the handle's own angle. The turn is added to the rotation at the press, so
    // 350 + 20 = 370 wraps and is shown as 10.
    const double angle = qDegreesToRadians(pointerAngle(centre, handle) + 20);
    interaction->press(ev(handle));
    EXPECT_EQ(interaction->state(), InteractionState::Rotating);
    interaction->move(ev(centre + QPointF(std::cos(angle), std::sin(angle)) * r));
    EXPECT_EQ(interaction->overlay().rotationLabel, QStringLiteral("↻ 10°"));
    interaction->release(ev(centre + QPointF(std::cos(angle), std::sin(angle)) * r));
    EXPECT_NEAR(a->getRotation(), 10, 1e-9);
    EXPECT_EQ(entries(), 1);
    page->undo();
    EXPECT_EQ(a->getRotation(), 350);
}

// Two 40 x 40 boxes side by side, frame (0, 0, 140, 40) with its centre at
// (70, 20); the rotation handle sits at (70, -18), 38 above the centre.
struct TurnCase
{
    const char *name;
    bool grouped;
    bool shift;
    // The handle starts at -90, so the turn is this value plus 90: 0 gives 90, and 180 gives 270,
    // which is expected as -90.
    double pointerDegrees; // where the pointer ends, 0 = right of the centre
    // Left at the default point where the positions aren't checked.
    QPointF aTopLeft, bTopLeft;
    // Expected of the frame during the gesture and of both graphics after it.
    double rotation;
    const char *label;
};

// The graphics turn and their centres travel too. a's centre (20, 20) is 50 left of (70, 20), so a
// clockwise quarter turn puts it 50 above, at (70, -30), and a's corner at (50, -50). With shift,
// a turn of 37 degrees goes to the nearest multiple of 15, which is 30.
TEST_F(CanvasInteractionTest, SeveralGraphicsTurnTogetherAboutTheFrameCentre)
{
    const TurnCase cases[] = {
        {"selection, quarter turn", false, false, 0, {50, -50}, {50, 50}, 90, "↻ 90°"},
        {"group, quarter turn back", true, false, 180, {50, 50}, {50, -50}, -90, "↻ -90°"},
        {"shift snaps to 15 degree steps", false, true, -90 + 37, {}, {}, 30, "↻ 30°"},
    };
    for (const TurnCase &c : cases) {
        interaction.reset();
        replacePage();
        interaction = std::make_unique<CanvasInteraction>(*edit, align);
        at("a", 0, 0);
        at("b", 100, 0);
        if (c.grouped) {
            page->groupGraphics({"a", "b"});
            // Keeps the grouping out of the entry count and out of reach of the undo below.
            page->historyManager().clearHistory();
            // A click on one member selects the whole group.
            click({10, 10});
        } else {
            edit->selectMultipleGraphics({"a", "b"});
        }
        ASSERT_EQ(edit->selectedGraphicIds().size(), 2) << c.name;
        interaction->move(ev({70, -18}));
        EXPECT_EQ(interaction->hover().cursor, QStringLiteral("rotate")) << c.name;
        interaction->press(ev({70, -18}));
        ASSERT_EQ(interaction->state(), InteractionState::Rotating) << c.name;
        const double rad = qDegreesToRadians(c.pointerDegrees);
        // 38 is the handle's distance from the centre, so the pointer ends on the handle's own
        // circle.
        const QPointF to = QPointF(70, 20) + QPointF(std::cos(rad), std::sin(rad)) * 38;
        interaction->move(ev(to, c.shift));
        EXPECT_EQ(interaction->overlay().rotationLabel, QString::fromUtf8(c.label)) << c.name;
        EXPECT_DOUBLE_EQ(interaction->overlay().frame->rotation, c.rotation) << "the frame turns with the gesture";
        interaction->release(ev(to, c.shift));
        for (const char *id : {"a", "b"})
            EXPECT_NEAR(page->findGraphicById(id)->getRotation(), c.rotation, 1e-9) << c.name << id;
        if (c.aTopLeft != QPointF()) {
            EXPECT_EQ(box("a").topLeft(), c.aTopLeft) << c.name;
            EXPECT_EQ(box("b").topLeft(), c.bTopLeft) << c.name;
        }
        EXPECT_EQ(entries(), 1) << c.name;
        // One undo has to bring back the positions and rotations of both graphics together.
        page->undo();
        EXPECT_EQ(box("a"), QRectF(0, 0, 40, 40)) << c.name;
        EXPECT_EQ(box("b"), QRectF(100, 0, 40, 40)) << c.name;
        EXPECT_EQ(page->findGraphicById("b")->getRotation(), 0) << c.name;
    }
}

TEST_F(CanvasInteractionTest, ALockedMemberStaysWhileTheOthersTurn)
{
    at("a", 0, 0);
    // b is locked but still counts for the frame, so the handle stays at (70, -18) and the turn
    // goes about (70, 20).
    at("b", 100, 0)->setLocked(true);
    edit->selectMultipleGraphics({"a", "b"});
    interaction->press(ev({70, -18}));
    // 38 to the right of the centre, which makes a quarter turn.
    interaction->move(ev({108, 20}));
    interaction->release(ev({108, 20}));
    EXPECT_EQ(box("a").topLeft(), QPointF(50, -50));
    EXPECT_EQ(box("b").topLeft(), QPointF(100, 0));
    EXPECT_EQ(page->findGraphicById("b")->getRotation(), 0);
}

TEST_F(CanvasInteractionTest, MultiResizeIsProportionalSkipsLockedAndComesBack)
{
    at("a", 0, 0, 80, 100);
    at("b", 120, 20, 80, 60);
    // Its lower edge at 170 sets the height of the frame, although the graphic itself won't be
    // resized.
    at("locked", 60, 150, 20, 20);
    page->setGraphicLocked("locked", true);
    page->historyManager().clearHistory();
    edit->selectMultipleGraphics({"a", "b", "locked"});
    // Frame (0, 0, 200, 170); squeeze it to the minimum and back out in one gesture.
    interaction->press(ev({200, 170}));
    interaction->move(ev({-1000, -1000}));
    // The width doubles from 200 to 400 and the height stays, so a becomes 160 wide and b starts
    // at 240. The scale applies to the boxes as they were at the press; scaling the squeezed ones
    // step by step would lose their proportions.
    interaction->move(ev({400, 170}));
    EXPECT_EQ(box("a"), QRectF(0, 0, 160, 100));
    EXPECT_EQ(box("b"), QRectF(240, 20, 160, 60));
    interaction->move(ev({200, 170}));
    interaction->release(ev({200, 170}));
    EXPECT_EQ(box("a"), QRectF(0, 0, 80, 100)) << "members never collapse";
    EXPECT_EQ(box("b"), QRectF(120, 20, 80, 60));
    EXPECT_EQ(box("locked"), QRectF(60, 150, 20, 20));
    // The gesture ends where it started, so nothing is recorded.
    EXPECT_EQ(entries(), 0);
}

TEST_F(CanvasInteractionTest, GroupScalesAboutTheOppositeCornerOfItsBounds)
{
    at("a", 0, 0, 50, 50);
    at("b", 100, 50, 50, 50);
    ASSERT_TRUE(page->groupGraphics({"a", "b"}, QStringLiteral("g")).has_value());
    page->historyManager().clearHistory();
    click({10, 10});
    ASSERT_EQ(selected(), QStringList({"a", "b"}));
    drag({0, 0}, {-150, -100}); // top-left handle: bounds 150 x 100 double
    EXPECT_EQ(box("a"), QRectF(-150, -100, 100, 100));
    // Points scale by 2 about the fixed corner (150, 100): b's left edge goes from 100 to 150 - 2
    // * 50 = 50, and its top from 50 to 100 - 2 * 50 = 0.
    EXPECT_EQ(box("b"), QRectF(50, 0, 100, 100));
    EXPECT_EQ(entries(), 1);
}

TEST_F(CanvasInteractionTest, NestedGroupsClickDoubleClickAndSiblings)
{
    at("a", 0, 0);
    at("b", 50, 0);
    at("c", 200, 0);
    // The nesting is written into the saved form and loaded back: outer holds inner and c, inner
    // holds a and b.
    QJsonObject record = page->toJSON();
    record["groups"] = QJsonArray{
        QJsonObject{{"id", "outer"}, {"name", "outer"}, {"children", QJsonArray{"inner", "c"}}},
        QJsonObject{{"id", "inner"}, {"name", "inner"}, {"children", QJsonArray{"a", "b"}}, {"parentId", "outer"}}};
    ASSERT_TRUE(page->fromJSON(record).ok());

    click({10, 10});
    QStringList all = selected();
    // Sorted because the order of a group's members isn't what is tested.
    all.sort();
    EXPECT_EQ(all, QStringList({"a", "b", "c"}));
    // Opens the outermost group, not inner, yet selects just the graphic under the pointer.
    doubleClick({10, 10});
    EXPECT_TRUE(edit->groupEditModeActive());
    EXPECT_EQ(edit->groupEditModeGroupId(), QStringLiteral("outer"));
    EXPECT_EQ(selected(), QStringList({"a"}));
    click({60, 10});
    // Inside the open group a click takes one graphic, even though b shares inner with a.
    EXPECT_EQ(selected(), QStringList({"b"}));
    // Empty space clears the selection and also leaves group editing.
    click({500, 500});
    EXPECT_FALSE(edit->groupEditModeActive());
    EXPECT_TRUE(selected().isEmpty());
}

// The region (280, 0, 100, 100) covers inRegion, so the first box picks only a and b although it
// spans all three graphics. The later boxes enclose b alone, first taking it out and then putting
// it back.
TEST_F(CanvasInteractionTest, BoxSelectionModesAndLockedLayoutRegions)
{
    at("a", 0, 0);
    at("b", 100, 0);
    at("inRegion", 300, 0);
    page->updatePageProperties(
        {{"layoutRegions",
          QJsonArray{QJsonObject{{"id", "r1"},
                                 {"name", "header"},
                                 {"locked", true},
                                 {"rect", QJsonObject{{"x", 280}, {"y", 0}, {"width", 100}, {"height", 100}}}}}}});
    page->historyManager().clearHistory();
    drag({-10, -10}, {400, 50});
    EXPECT_EQ(selected(), QStringList({"a", "b"}));
    drag({90, -10}, {150, 50}, true, true); // subtractive
    EXPECT_EQ(selected(), QStringList({"a"}));
    drag({90, -10}, {150, 50}, true); // additive
    EXPECT_EQ(selected(), QStringList({"a", "b"}));
    click({310, 10});
    EXPECT_EQ(selected(), QStringList({"a", "b"})) << "a press in a locked region does nothing";
    drag({310, 10}, {400, 80});
    // The graphic isn't locked itself; the region under the press is what keeps it in place.
    EXPECT_EQ(box("inRegion").topLeft(), QPointF(300, 0));
    EXPECT_EQ(interaction->overlay().lockedRegions.size(), 1u);
}

// The press point picks the gesture: the middle of a moves it, its corner (40, 40) resizes it and
// the knob turns it. a stays selected from round to round, which the two handle gestures rely on.
TEST_F(CanvasInteractionTest, AbortPutsEverythingBackAndRecordsNothing)
{
    at("a", 0, 0);
    edit->selectGraphic("a");
    const struct
    {
        QPointF press;
        QPointF to;
        InteractionState state;
    } gestures[] = {
        {{20, 20}, {120, 60}, InteractionState::Moving},
        {{40, 40}, {120, 60}, InteractionState::Resizing},
        {SelectionFrame{QRectF(0, 0, 40, 40), 0, true}.rotationHandleCentre(1), {120, 60}, InteractionState::Rotating},
    };
    for (const auto &g : gestures) {
        interaction->press(ev(g.press));
        interaction->move(ev(g.to));
        EXPECT_EQ(interaction->state(), g.state);
        interaction->abort();
        // The button still goes up after an abort, and that release must not act on the page.
        interaction->release(ev(g.to));
        EXPECT_EQ(box("a"), QRectF(0, 0, 40, 40));
        EXPECT_EQ(page->findGraphicById("a")->getRotation(), 0);
        EXPECT_EQ(entries(), 0);
        // The abort has to close the history batch as well, or it would still be open when the
        // next gesture begins.
        EXPECT_EQ(page->historyManager().isInBatch(), false);
    }
}

// Handles win over the body: (0, 0) and (40, 20) lie on the border of the selected a and show
// resize cursors. hoveredId names b, which isn't selected, and stays empty over a and over empty
// space.
TEST_F(CanvasInteractionTest, HoverCursorsAndHoveredGraphic)
{
    at("a", 0, 0);
    at("b", 100, 0);
    edit->selectGraphic("a");
    const struct
    {
        QPointF point;
        const char *cursor;
        const char *hovered;
    } cases[] = {
        {{0, 0}, "nwse-resize", ""}, {{40, 20}, "ew-resize", ""}, {{20, 20}, "move", ""},
        {{110, 10}, "pointer", "b"}, {{500, 500}, "", ""},
    };
    for (const auto &c : cases) {
        interaction->move(ev(c.point));
        EXPECT_EQ(interaction->hover().cursor, QLatin1String(c.cursor)) << c.point.x();
        EXPECT_EQ(interaction->hover().hoveredId, QLatin1String(c.hovered)) << c.point.x();
    }
}

// g1 and g2 name each other as parent, so a plain walk upward from a to its outermost group would
// go g1, g2, g1 without end. The page still has to load, with one warning, and a click has to
// return with a selected.
TEST_F(CanvasInteractionTest, GroupParentCycleFromAFileLoadsAndStaysClickable)
{
    QJsonObject record = page->toJSON();
    record["graphics"] = QJsonArray{
        QJsonObject{{"id", "a"},
                    {"type", "rect"},
                    {"config",
                     QJsonObject{{"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"width", 40}, {"height", 40}}}}}}};
    record["groups"] =
        QJsonArray{QJsonObject{{"id", "g1"}, {"name", "g1"}, {"children", QJsonArray{"a", "g2"}}, {"parentId", "g2"}},
                   QJsonObject{{"id", "g2"}, {"name", "g2"}, {"children", QJsonArray{"g1"}}, {"parentId", "g1"}}};
    const PageLoadReport report = page->fromJSON(record);
    EXPECT_EQ(report.warnings.size(), 1) << report.warnings.join(';').toStdString();
    click({10, 10});
    EXPECT_TRUE(selected().contains("a"));
    // The double click narrows the selection to the graphic that was hit, as it does with properly
    // nested groups.
    doubleClick({10, 10});
    EXPECT_EQ(selected(), QStringList({"a"}));
}

} // namespace
