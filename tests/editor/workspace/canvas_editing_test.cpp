/*
 * Sends synthetic mouse and key events to the editor window's canvas and checks what they leave on
 * the page, in its history, in the selection and in the overlay. Tests speak in page coordinates,
 * which a helper turns into widget positions just before each event goes out. Delivery through
 * sendEvent is synchronous, so a check may follow a gesture at once; waiting is needed just where
 * a server reply is involved. A gesture is a press, some moves and a release, and tests that look
 * at its middle send these parts one by one. Page "A" is current when a test begins.
 */
#include "workspace_fixture.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/canvas_zoom.h"
#include "editor/workspace/document_commands.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/canvas_binding/interaction_overlay_widget.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora::testing {
namespace {

// The mouse on the editor window's canvas: every page of the fixture holds
// "r1" at (10, 20), 30 x 40.
class CanvasEditingTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The canvas follows the "snap" setting: off, the positions below are exact.
        config->updateCanvasConfig({{"snapToGrid", false}});
    }

    CanvasWidget &canvas() { return workspace->canvas(); }
    CanvasInteractionBinder &binder() { return workspace->interactionBinder(); }
    const InteractionOverlay &overlay() { return binder().overlayWidget().overlay(); }
    // Maps an empty rectangle because pageToWidget takes rectangles; its top-left corner is the
    // point itself.
    QPointF onScreen(QPointF pagePoint) { return canvas().pageToWidget(QRectF(pagePoint, QSizeF())).topLeft(); }
    QPointF r1Position(const QString &pageName) { return page(pageName)->findGraphicById("r1")->getPosition(); }
    int entries(const QString &pageName) { return page(pageName)->historyManager().historyLength(); }

    // Fills in the buttons the way Qt does for real input: a move has no causing button but the
    // left one is held, while a release is caused by the left button with nothing held any more.
    // Code that looks at button() and code that looks at buttons() both see a believable gesture.
    void mouse(QEvent::Type type, QPointF pagePoint)
    {
        const QPointF at = onScreen(pagePoint);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas().mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &event);
    }
    void press(QPointF p) { mouse(QEvent::MouseButtonPress, p); }
    void moveTo(QPointF p) { mouse(QEvent::MouseMove, p); }
    void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p); }
    // Goes through the midpoint, so the canvas sees two moves before the release. With from equal
    // to to, nothing is displaced and the gesture amounts to a click, which is how the tests below
    // select.
    void drag(QPointF from, QPointF to)
    {
        press(from);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }
    void pressEscape()
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &escape);
    }
};

TEST_F(CanvasEditingTest, AClickSelectsAndTheFrameHandlesArePainted)
{
    // The top-left corner of r1, where a handle of the selection frame will be centred. The pixel
    // must not be white before the click, or the white found afterwards would prove nothing.
    const QPoint cornerHandle = onScreen({10, 20}).toPoint();
    EXPECT_NE(canvas().grab().toImage().pixelColor(cornerHandle), QColor(Qt::white));

    // r1 covers x 10 to 40 and y 20 to 60, so (25, 40) is its centre, well away from the edges and
    // from the frame's handles.
    drag({25, 40}, {25, 40});
    EXPECT_EQ(selectedIds("A"), QStringList{"r1"});
    ASSERT_TRUE(overlay().frame);
    EXPECT_EQ(overlay().frame->rect, QRectF(10, 20, 30, 40));
    EXPECT_EQ(canvas().grab().toImage().pixelColor(cornerHandle), QColor(Qt::white));
    // Selecting is not an edit and leaves no history entry.
    EXPECT_EQ(entries("A"), 0);
}

TEST_F(CanvasEditingTest, ADragMovesTheGraphicAsOneHistoryEntry)
{
    press({25, 40});
    moveTo({45, 55});
    // Read while the button is still down, since the state is Moving just between the first
    // effective move and the end of the gesture.
    EXPECT_EQ(binder().interaction()->state(), InteractionState::Moving);
    // VELMORA_SNAPSHOT_DIR keeps a picture of the window in the middle of the drag.
    if (const QByteArray dir = qgetenv("VELMORA_SNAPSHOT_DIR"); !dir.isEmpty())
        workspace->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/canvas_editing_drag.png"));
    moveTo({65, 70});
    release({65, 70});
    // The pointer went from (25, 40) to (65, 70), a shift of (40, 30), which takes r1 from (10,
    // 20) to (50, 50). The numbers are exact because SetUp turned snapping off.
    EXPECT_EQ(r1Position("A"), QPointF(50, 50));
    // Two moves went by before the release, yet one undo step must cover the whole drag.
    EXPECT_EQ(entries("A"), 1);
    ASSERT_TRUE(overlay().frame);
    EXPECT_EQ(overlay().frame->rect.topLeft(), QPointF(50, 50));
    EXPECT_TRUE(page("A")->isDirty());
}

TEST_F(CanvasEditingTest, EscapePutsADraggedGraphicBack)
{
    press({25, 40});
    moveTo({65, 70});
    pressEscape();
    // The button comes up after Escape, as it would under a real hand. This late release must
    // neither move r1 again nor record a history entry.
    release({65, 70});
    EXPECT_EQ(r1Position("A"), QPointF(10, 20));
    EXPECT_EQ(entries("A"), 0);
    EXPECT_EQ(binder().interaction()->state(), InteractionState::Idle);
}

TEST_F(CanvasEditingTest, SwitchingPageMidDragPutsTheGestureBackOnBothPages)
{
    // B has to be loaded before the switch, so that it holds its own r1 to compare with at the
    // end.
    loadPage("B");
    press({25, 40});
    moveTo({65, 70});
    ASSERT_EQ(binder().interaction()->state(), InteractionState::Moving);

    // The page changes while the button is still down. The binder has to undo the unfinished move
    // on A before it serves B, otherwise A would keep r1 at (50, 50) without a history entry for
    // it.
    workspace->store().setCurrentPage("id-B");
    EXPECT_EQ(binder().page(), page("B"));
    EXPECT_EQ(r1Position("A"), QPointF(10, 20));
    // The frame, the alignment targets and the snap marks belonged to the gesture on A; left in
    // place, they would be drawn over B.
    EXPECT_FALSE(overlay().frame);
    EXPECT_TRUE(overlay().alignTargets.empty());
    EXPECT_TRUE(overlay().snapIndicators.empty());

    // The rest of the drag arrives on page B and must not touch it.
    moveTo({90, 90});
    release({90, 90});
    EXPECT_EQ(r1Position("B"), QPointF(10, 20));
    EXPECT_EQ(entries("A"), 0);
    EXPECT_EQ(entries("B"), 0);
    EXPECT_TRUE(selectedIds("B").isEmpty());
}

TEST_F(CanvasEditingTest, APageWhoseReadFailedRefusesADragUntilARetryLoadsIt)
{
    // Installed before the switch, so that the read of page B gets the 500 reply.
    server.setHandler([](const RecordedRequest &) { return CannedReply::json(500, QJsonObject{}); });
    workspace->store().setCurrentPage("id-B");
    // The failure comes back asynchronously, so the page turns read-only some time after the
    // switch.
    ASSERT_TRUE(waitUntil([&] { return workspace->document().isReadOnly("id-B"); }));
    ASSERT_EQ(binder().page(), page("B"));
    EXPECT_TRUE(binder().isReadOnly());

    // Something on the page to grab: the stub itself holds nothing.
    GraphicPtr stray = factory.createGraphic("rect", 100, 100, 40, 40).takeValue();
    stray->setId("stray");
    page("B")->addGraphic(stray);
    // Adding the stray graphic may itself have been recorded. Clearing the history makes the zero
    // below speak about the drag alone.
    page("B")->historyManager().clearHistory();
    // Starts at the centre of the stray graphic, which spans 100 to 140 both ways, so a refusal
    // cannot be mistaken for a miss.
    drag({120, 120}, {200, 200});
    EXPECT_EQ(stray->getPosition(), QPointF(100, 100));
    EXPECT_EQ(entries("B"), 0);

    server.setHandler([](const RecordedRequest &r) {
        // The last segment of the path names the page. Without a slash lastIndexOf gives -1, and
        // mid(0) then takes the whole path.
        const QString name = QString::fromUtf8(r.path.mid(r.path.lastIndexOf('/') + 1));
        return CannedReply::json(200,
                                 QJsonObject{{"code", 0},
                                             {"data", QJsonObject{{"success", true}, {"data", pageRecord(name)}}}});
    });
    bool retried = false;
    // The callback ignores its status and just marks the end of the retry; whether the load worked
    // shows in the read-only check that follows.
    workspace->document().retryLoad("id-B", [&](const Status &) { retried = true; });
    ASSERT_TRUE(waitUntil([&] { return retried; }));
    EXPECT_FALSE(binder().isReadOnly());
    drag({25, 40}, {65, 70});
    EXPECT_EQ(r1Position("B"), QPointF(50, 50));
    EXPECT_EQ(entries("B"), 1);
}

TEST_F(CanvasEditingTest, AfterAnImportTheMouseFindsTheImportedGraphicsOnly)
{
    drag({25, 40}, {25, 40}); // the hit test has seen r1
    QTemporaryDir dir;
    // The path the fake file dialog will hand to importPage.
    dialogs.fileAnswer = dir.filePath("page.json");
    QFile file(*dialogs.fileAnswer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"graphics":[{"id":"r2","type":"rect","x":200,"y":200,"width":40,"height":40}]})");
    // Closing flushes the JSON to disk; the import opens the file by its path and could otherwise
    // read it empty.
    file.close();
    workspace->commands().importPage();
    ASSERT_EQ(page("A")->findGraphicById("r1"), nullptr);

    // Clicks where r1 used to be. A hit test still working from the old graphics would select it
    // here.
    drag({25, 40}, {25, 40});
    EXPECT_TRUE(selectedIds("A").isEmpty());
    // r2 spans 200 to 240 both ways, so this is its centre.
    drag({220, 220}, {220, 220});
    EXPECT_EQ(selectedIds("A"), QStringList{"r2"});
}

TEST_F(CanvasEditingTest, SpaceDragAndMiddleDragPanTheViewAndEditNothing)
{
    workspace->show();
    workspace->zoom().zoomTo(300); // larger than the view: there is room to scroll
    QApplication::processEvents(); // the scroll area takes the canvas's new size
    // A QScrollArea puts its widget inside a viewport, so the scroll area is the canvas's
    // grandparent.
    auto *scroll = qobject_cast<QScrollArea *>(canvas().parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    // The pan goes from 100 to 130 and 120. A range beyond 200 keeps the bars from stopping at
    // their end and spoiling those numbers.
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 200);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 200);
    const struct
    {
        const char *name;
        Qt::MouseButton button;
        bool space;
    } cases[] = {{"middle button", Qt::MiddleButton, false}, {"space and left button", Qt::LeftButton, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the case before leaves the bars at 130 and 120.
        scroll->horizontalScrollBar()->setValue(100);
        scroll->verticalScrollBar()->setValue(100);
        if (c.space) {
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(&canvas(), &space);
        }
        // Global positions: the canvas moves under the pointer while it pans.
        const QPoint start = canvas().mapToGlobal(onScreen({25, 40}).toPoint());
        // Works out the local position afresh for each event: the canvas has scrolled since the
        // last one, so the same global point lies elsewhere on it.
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
            const QPointF local = canvas().mapFromGlobal(global);
            QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : c.button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(&canvas(), &event);
        };
        send(QEvent::MouseButtonPress, start, c.button);
        send(QEvent::MouseMove, start - QPoint(15, 10), c.button);
        send(QEvent::MouseMove, start - QPoint(30, 20), c.button);
        send(QEvent::MouseButtonRelease, start - QPoint(30, 20), Qt::NoButton);
        if (c.space) {
            QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(&canvas(), &space);
        }
        // The pointer went 30 left and 20 up, dragging the content along, so the bars grow from
        // 100 to 130 and from 100 to 120.
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 130);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
        // The press landed on r1, so a pan mistaken for an edit would have moved or selected it.
        EXPECT_EQ(r1Position("A"), QPointF(10, 20));
        EXPECT_TRUE(selectedIds("A").isEmpty());
        EXPECT_EQ(entries("A"), 0);
    }
    // Space released: the left button edits again.
    drag({25, 40}, {25, 40});
    EXPECT_EQ(selectedIds("A"), QStringList{"r1"});
}

} // namespace
} // namespace velmora::testing
