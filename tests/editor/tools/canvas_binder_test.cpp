/*
 * Drives a CanvasWidget with synthesized Qt events and checks what reaches the page, the
 * selection, the history and the overlay. Tests state points in page units; send converts them to
 * widget positions and delivers the event at once, and the binder turns it into a gesture on the
 * bound page. SetUp prepares the canvas first and then binds the page's edit state. Mouse gestures
 * take effect at once, while changes made past the binder reach the overlay through refresh or the
 * event loop.
 */
#include "tools_fixture.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/canvas_binding/interaction_overlay_widget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ToolsFixture;

namespace {

// Real mouse events on a real canvas: what a user does with the mouse.
class CanvasBinderTest : public ::testing::Test, public ToolsFixture
{
protected:
    CanvasWidget canvas;
    CanvasInteractionBinder *binder = nullptr;

    void SetUp() override
    {
        canvas.setPageSize(QSizeF(400, 300));
        // Looks the page up at each call, so page has to exist whenever the canvas asks for its
        // graphics.
        canvas.setGraphicsSource([this] { return page->getSortedGraphics(); });
        // A zoom other than 1 makes a mix-up of page and widget units show as wrong coordinates.
        canvas.setZoom(2);
        // The hint is read after page size and zoom are set, since no layout sizes the widget
        // here.
        canvas.resize(canvas.sizeHint());
        binder = new CanvasInteractionBinder(&canvas, align);
        binder->setPage(edit.get());
    }

    // Usable only while a page is bound; without one, binder->interaction() is null.
    CanvasInteraction &interaction() { return *binder->interaction(); }
    QPointF onScreen(QPointF pagePoint) const { return canvas.pageToWidget(QRectF(pagePoint, QSizeF())).topLeft(); }

    void send(QEvent::Type type, QPointF pagePoint, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at = onScreen(pagePoint);
        // A move has no causing button. The buttons argument is the state after the event, which
        // is why a release passes NoButton there.
        QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, modifiers);
        QApplication::sendEvent(&canvas, &event);
    }
    void mouseDrag(QPointF from, QPointF to)
    {
        send(QEvent::MouseButtonPress, from);
        // The halfway step makes the drag arrive in two moves. With from equal to to, the whole
        // sequence is a click.
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

TEST_F(CanvasBinderTest, SelectMoveResizeAndRotateWithTheMouse)
{
    at("a", 20, 20, 60, 40);
    at("b", 200, 100, 60, 40);
    // With the grid on, the corner expected at (60, 50) below would be rounded.
    interaction().setSnapToGrid(false);
    mouseDrag({50, 40}, {50, 40});
    EXPECT_EQ(edit->selectedGraphicIds(), QStringList({"a"}));
    mouseDrag({50, 40}, {90, 70});
    EXPECT_EQ(box("a").topLeft(), QPointF(60, 50));
    mouseDrag({120, 90}, {140, 110}); // bottom-right handle
    // The corner went from (120, 90) by (20, 20), so 60 x 40 becomes 80 x 60.
    EXPECT_EQ(box("a").size(), QSizeF(80, 60));
    const SelectionFrame frame = *SelectionFrame::of({page->findGraphicById("a")});
    const QPointF knob = frame.rotationHandleCentre(canvas.zoom());
    // The knob is above the centre, so ending to the right of it is a quarter turn clockwise.
    mouseDrag(knob, frame.rect.center() + QPointF(200, 0));
    EXPECT_NEAR(page->findGraphicById("a")->getRotation(), 90, 1e-6);
    // One entry each for the move, the resize and the turn; the first click adds none.
    EXPECT_EQ(entries(), 3);

    // Escape during a drag puts the graphic back and records nothing.
    send(QEvent::MouseButtonPress, {200 + 30, 100 + 20});
    send(QEvent::MouseMove, {300, 200});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &escape);
    // The button is still down after Escape, so its release arrives later and must not finish the
    // drag.
    send(QEvent::MouseButtonRelease, {300, 200}, Qt::NoButton);
    EXPECT_EQ(box("b").topLeft(), QPointF(200, 100));
    EXPECT_EQ(entries(), 3);

    if (const QByteArray dir = qgetenv("VELMORA_SNAPSHOT_DIR"); !dir.isEmpty()) {
        // Changes the page for the picture, so it comes after the checks.
        page->addGuideLine(250, QStringLiteral("vertical"));
        edit->selectGraphic("a");
        binder->refresh();
        canvas.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/editing_tools.png"));
    }
}

// A multi-selection halfway through a turn, with guide lines and a path's
// control points on the page; VELMORA_SNAPSHOT_DIR keeps a picture of it.
TEST_F(CanvasBinderTest, TurningSeveralGraphicsShowsTheTurnedFrameAndItsAngle)
{
    at("a", 40, 60, 60, 40);
    at("b", 160, 60, 60, 40);
    GraphicPtr path = at("path", 60, 180, 200, 60);
    path->setProps(QStringLiteral("points"),
                   QJsonArray{QJsonObject{{"x", 0}, {"y", 50}}, QJsonObject{{"x", 90}, {"y", 10}},
                              QJsonObject{{"x", 200}, {"y", 40}}});
    page->addGuideLine(40, QStringLiteral("vertical"));
    page->addGuideLine(150, QStringLiteral("horizontal"));
    edit->selectMultipleGraphics({"a", "b", "path"});
    // Updates the overlay now instead of waiting for the event loop.
    binder->refresh();
    const SelectionFrame frame = *SelectionFrame::of(edit->selectedGraphics());
    const QPointF centre = frame.rect.center();
    send(QEvent::MouseButtonPress, frame.rotationHandleCentre(canvas.zoom()));
    send(QEvent::MouseMove, centre + QPointF(100, -100)); // a 45 degree turn
    EXPECT_EQ(interaction().state(), InteractionState::Rotating);
    EXPECT_EQ(interaction().overlay().rotationLabel, QStringLiteral("↻ 45°"));
    // One for each point of the path.
    EXPECT_EQ(interaction().overlay().controlPoints.size(), 3u);
    // Grabbed before the release, while the turn is still showing.
    if (const QByteArray dir = qgetenv("VELMORA_SNAPSHOT_DIR"); !dir.isEmpty())
        canvas.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/editing_tools_turn.png"));
    send(QEvent::MouseButtonRelease, centre + QPointF(100, -100), Qt::NoButton);
    EXPECT_NEAR(page->findGraphicById("b")->getRotation(), 45, 1e-6);
    EXPECT_EQ(entries(), 1);
}

TEST_F(CanvasBinderTest, ASecondPageTakesOverWithTheFirstPagesGesturePutBack)
{
    at("a", 20, 20, 60, 40);
    BasePage second(&bus, factory);
    PageEditState secondEdit(second);
    send(QEvent::MouseButtonPress, {50, 40});
    send(QEvent::MouseMove, {90, 70});
    ASSERT_EQ(interaction().state(), InteractionState::Moving);

    // Switching in the middle of a drag aborts it: a goes back, no entry is recorded and the
    // interaction for the new page starts idle.
    binder->setPage(&secondEdit);
    EXPECT_EQ(box("a").topLeft(), QPointF(20, 20));
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(binder->page(), &second);
    EXPECT_EQ(interaction().state(), InteractionState::Idle);
    EXPECT_FALSE(binder->overlayWidget().overlay().frame);
    EXPECT_TRUE(binder->overlayWidget().overlay().alignTargets.empty());

    // The rest of the old drag lands on the new page and changes nothing there.
    send(QEvent::MouseMove, {120, 90});
    send(QEvent::MouseButtonRelease, {120, 90}, Qt::NoButton);
    EXPECT_EQ(second.historyManager().historyLength(), 0);
    EXPECT_EQ(box("a").topLeft(), QPointF(20, 20));
}

TEST_F(CanvasBinderTest, AReadOnlyPageShowsHoverButTakesNoEdits)
{
    at("a", 20, 20, 60, 40);
    binder->setReadOnly(true);
    // On an editable page this drag would move a, and the next one would select it with a box.
    mouseDrag({50, 40}, {90, 70});
    mouseDrag({10, 10}, {300, 200}); // a box selection
    EXPECT_EQ(box("a").topLeft(), QPointF(20, 20));
    EXPECT_TRUE(edit->selectedGraphicIds().isEmpty());
    EXPECT_EQ(entries(), 0);
    // No button is held, so this is plain hovering, which stays active in read-only mode.
    send(QEvent::MouseMove, {50, 40}, Qt::NoButton);
    EXPECT_EQ(interaction().hover().hoveredId, QStringLiteral("a"));

    binder->setReadOnly(false);
    // The same drag as above now edits, which shows that read-only mode was what stopped it.
    mouseDrag({50, 40}, {90, 70});
    EXPECT_EQ(entries(), 1);
}

TEST_F(CanvasBinderTest, ChangesMadeElsewhereMoveTheFrameOnceEventsRun)
{
    at("a", 20, 20, 60, 40);
    edit->selectGraphic("a");
    // The selection was changed past the binder, which brings the frame up to date once events
    // run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(binder->overlayWidget().overlay().frame);
    EXPECT_EQ(binder->overlayWidget().overlay().frame->rect, QRectF(20, 20, 60, 40));

    interaction().setSnapToGrid(false);
    mouseDrag({50, 40}, {90, 70});
    // Undo takes a from (60, 50) back to (20, 20) without a mouse event, so the frame again has to
    // follow through the event loop.
    page->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(binder->overlayWidget().overlay().frame->rect, QRectF(20, 20, 60, 40));

    edit->clearSelection();
    QCoreApplication::processEvents();
    EXPECT_FALSE(binder->overlayWidget().overlay().frame);
}

TEST_F(CanvasBinderTest, APageThatGoesAwayLeavesTheCanvasInert)
{
    at("a", 20, 20, 60, 40);
    edit->selectGraphic("a");
    binder->refresh();
    // Replaced first, because the source from SetUp dereferences page, which is about to be reset.
    canvas.setGraphicsSource([] { return std::vector<GraphicPtr>{}; });
    // The edit state is built on the page, so it goes first.
    edit.reset(); // as the window's selection store drops it with its page
    page.reset();
    EXPECT_EQ(binder->interaction(), nullptr);
    EXPECT_FALSE(binder->overlayWidget().overlay().frame);
    mouseDrag({50, 40}, {90, 70}); // nothing to edit, nothing to crash on
}

} // namespace
