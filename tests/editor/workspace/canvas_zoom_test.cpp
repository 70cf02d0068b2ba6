/*
 * Checks the canvas zoom: Ctrl+wheel about the pointer, stepping with its limits, a zoom
 * remembered for each page, the footer's controls and the arithmetic of fitting. The window is
 * shown first so that the scroll area has a real size and can scroll. Positions are compared in
 * the viewport's coordinates, since the canvas itself moves and grows as the zoom changes. The fit
 * test needs no window, because it calls a static function.
 */
#include "workspace_fixture.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/canvas_zoom.h"
#include "editor/workspace/zoom_bar.h"

#include <QApplication>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

namespace velmora::testing {
namespace {

class CanvasZoomTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        workspace->show();
        zoom().zoomTo(100);
    }

    CanvasZoom &zoom() { return workspace->zoom(); }
    CanvasWidget &canvas() { return workspace->canvas(); }
    QWidget *viewport() { return canvas().parentWidget(); }
    // Where a page point shows inside the scroll area's viewport.
    QPointF onViewport(QPointF pagePoint)
    {
        return canvas().mapTo(viewport(), canvas().pageToWidget(QRectF(pagePoint, QSizeF())).topLeft().toPoint());
    }
    // One notch of an ordinary wheel is 120 units of angle delta. The event goes to the viewport,
    // so the position must be in viewport coordinates.
    void wheel(QPointF at, int notches, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
};

TEST_F(CanvasZoomTest, CtrlWheelZoomsAboutThePointerAndThePlainWheelDoesNot)
{
    zoom().zoomTo(200); // larger than the view both ways: the point can stay where it is
    const QPointF pagePoint(500, 300);
    const QPointF pointer = onViewport(pagePoint);
    wheel(pointer, 2, Qt::ControlModifier);
    // Two notches of 10 each take 200 to 220.
    EXPECT_DOUBLE_EQ(zoom().percent(), 220);
    // Scroll bars move by whole pixels and onViewport rounds too, so the point may be off by a
    // pixel or so.
    EXPECT_NEAR(onViewport(pagePoint).x(), pointer.x(), 1.5);
    EXPECT_NEAR(onViewport(pagePoint).y(), pointer.y(), 1.5);
    wheel(pointer, -1, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(zoom().percent(), 220);
    EXPECT_FALSE(page("A")->isDirty()) << "zooming edits nothing";
}

TEST_F(CanvasZoomTest, StepsStopAtTheLimitsAndLandOnOneHundred)
{
    const struct
    {
        // 95 + 10 and 104 - 10 would jump over 100 and stop on it instead. 25 - 10 = 15 is raised
        // to the minimum 20, 295 + 10 is cut to the maximum 300, and 150 to 160 is a plain step.
        double from, delta, to;
    } cases[] = {{95, 10, 100}, {104, -10, 100}, {25, -10, 20}, {295, 10, 300}, {150, 10, 160}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        zoom().zoomTo(c.from);
        zoom().stepBy(c.delta);
        EXPECT_DOUBLE_EQ(zoom().percent(), c.to);
    }
}

TEST_F(CanvasZoomTest, EachPageKeepsItsZoomForTheSession)
{
    zoom().zoomTo(150);
    workspace->store().setCurrentPage("id-B");
    // Changing B's zoom must leave the 150 remembered for A untouched.
    zoom().zoomTo(60);
    workspace->store().setCurrentPage("id-A");
    EXPECT_DOUBLE_EQ(zoom().percent(), 150);
    workspace->store().setCurrentPage("id-B");
    EXPECT_DOUBLE_EQ(zoom().percent(), 60);
}

TEST_F(CanvasZoomTest, TheFooterShowsAndChangesTheZoom)
{
    auto *bar = workspace->findChild<ZoomBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->percentText(), "100%");
    // The last tool button in the bar is the one that zooms in, so this check depends on the order
    // in which the bar creates its buttons.
    bar->findChildren<QToolButton *>().last()->click();
    EXPECT_EQ(bar->percentText(), "110%");
    bar->slider()->setValue(250);
    EXPECT_DOUBLE_EQ(zoom().percent(), 250);
    // 500 lies beyond the maximum, so the slider ends at 300.
    zoom().zoomTo(500);
    EXPECT_EQ(bar->slider()->value(), 300);
}

TEST(CanvasZoomFit, FittingKeepsAMarginAndOnlyContentIsEnlarged)
{
    const struct
    {
        const char *name;
        QSizeF area, content;
        bool mayEnlarge;
        double percent;
    } cases[] = {
        {"a full HD page in 1000 x 800 less the padding", {940, 740}, {1920, 1080}, false, 44},
        {"a small page is never enlarged", {1940, 1440}, {800, 600}, false, 90},
        {"a few graphics are", {1000, 800}, {200, 100}, true, 450},
        {"never below the minimum", {100, 100}, {100000, 100000}, false, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tighter of the two ratios counts, times 0.9 for the margin: 940 / 1920 = 0.49 gives
        // 44. The small page's ratio of 2.4 is held at 1 and gives 90, while content may grow:
        // 1000 / 200 = 5 gives 450, so the maximum of 300 is not applied here. The last case falls
        // below the minimum passed in, 20.
        EXPECT_EQ(CanvasZoom::fitPercent(c.area, c.content, 20, c.mayEnlarge), c.percent);
    }
}

} // namespace
} // namespace velmora::testing
