#include "workspace_fixture.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/canvas_zoom.h"
#include "editor/workspace/zoom_bar.h"

#include <QApplication>
#include <QScrollArea>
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
    QWidget *viewport() { return workspace->findChild<QScrollArea *>()->viewport(); }
    // Where a page point shows inside the scroll area's viewport.
    QPointF onViewport(QPointF pagePoint)
    {
        return canvas().mapTo(viewport(), canvas().pageToWidget(QRectF(pagePoint, QSizeF())).topLeft().toPoint());
    }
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
    EXPECT_DOUBLE_EQ(zoom().percent(), 220);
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
    bar->findChildren<QToolButton *>().last()->click();
    EXPECT_EQ(bar->percentText(), "110%");
    bar->slider()->setValue(250);
    EXPECT_DOUBLE_EQ(zoom().percent(), 250);
    zoom().zoomTo(500);
    EXPECT_EQ(bar->slider()->value(), 300);
}

} // namespace
} // namespace velmora::testing
