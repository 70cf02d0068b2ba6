/*
 * Checks the rulers beside the canvas: how they translate between pixels and page positions, how
 * guides are pulled out or placed by key, and how their visibility is switched. Mouse tests press
 * on a ruler and keep sending to that ruler while the pointer is over the page, using global
 * positions as the common ground between the two widgets. Results are read from the guides stored
 * on page "A" and from those the overlay shows, which differ while reference lines are hidden. The
 * toolbar tests check that button, setting and widget stay in step.
 */
#include "workspace_fixture.h"

#include "core/page/page_guides.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/canvas_binding/interaction_overlay_widget.h"
#include "editor/workspace/canvas_ruler.h"
#include "editor/workspace/canvas_rulers.h"
#include "editor/workspace/canvas_zoom.h"
#include "editor/workspace/editor_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora::testing {
namespace {

class CanvasRulersTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        workspace->show();
        // At 100 % one page unit takes one pixel, so the tolerances below can be read as pixels.
        workspace->zoom().zoomTo(100);
    }

    CanvasRulers &rulers() { return workspace->rulers(); }
    CanvasWidget &canvas() { return workspace->canvas(); }
    // Rounds to a whole pixel, which is why guide positions are compared with a tolerance of 1.
    QPoint globalOnPage(QPointF pagePoint)
    {
        return canvas().mapToGlobal(canvas().pageToWidget(QRectF(pagePoint, QSizeF())).topLeft().toPoint());
    }
    // The position may lie outside the receiving widget. That mirrors Qt's mouse grab: the widget
    // that got the press keeps getting the moves and the release.
    static void send(QWidget &to, QEvent::Type type, QPoint global)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, to.mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(&to, &event);
    }
    std::vector<GuideLine> guides() { return page("A")->getAllGuideLines(); }
};

TEST_F(CanvasRulersTest, TheRulersReadPagePositionsOffTheCanvas)
{
    CanvasRuler &top = rulers().horizontalRuler();
    // int() drops up to one pixel. That is worth up to one page unit at 100 % but just half a unit
    // at 200 %, hence the tolerances 1 and 0.5.
    const int pixel = int(top.pixelAt(120));
    EXPECT_NEAR(top.pageAt(pixel), 120, 1);
    workspace->zoom().zoomTo(200);
    EXPECT_NEAR(top.pageAt(int(top.pixelAt(120))), 120, 0.5) << "zoom moves the ticks with the page";
}

TEST_F(CanvasRulersTest, PullingOutOfARulerDropsAGuideWhereItIsLetGo)
{
    ASSERT_FALSE(rulers().referenceLines()) << "reference lines start hidden";
    const struct
    {
        const char *name;
        CanvasRuler *ruler;
        QString direction;
        // A vertical guide takes its position from the x of the release point (100, 60), a
        // horizontal one from its y, which gives 100 and 60.
        double expected;
    } cases[] = {{"top ruler", &rulers().horizontalRuler(), "vertical", 100},
                 {"left ruler", &rulers().verticalRuler(), "horizontal", 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the guide left by the previous case, so the count of 1 is about this pull.
        page_guides::clearAllGuideLines(*page("A"));
        const QPoint onRuler = c.ruler->mapToGlobal(c.ruler->rect().center());
        send(*c.ruler, QEvent::MouseButtonPress, onRuler);
        // An intermediate stop at another point: the guide has to end at the release point, and no
        // second guide may stay behind here.
        send(*c.ruler, QEvent::MouseMove, globalOnPage({80, 40}));
        send(*c.ruler, QEvent::MouseMove, globalOnPage({100, 60}));
        send(*c.ruler, QEvent::MouseButtonRelease, globalOnPage({100, 60}));
        ASSERT_EQ(guides().size(), 1u);
        EXPECT_EQ(guides().front().direction, c.direction);
        EXPECT_NEAR(guides().front().position, c.expected, 1);
        EXPECT_TRUE(rulers().referenceLines()) << "a guide being placed is shown";
        EXPECT_EQ(workspace->interactionBinder().overlayWidget().overlay().guides.size(), 1u);
    }
}

TEST_F(CanvasRulersTest, AGuideLetGoOverItsRulerIsTakenBack)
{
    CanvasRuler &top = rulers().horizontalRuler();
    const QPoint onRuler = top.mapToGlobal(top.rect().center());
    send(top, QEvent::MouseButtonPress, onRuler);
    send(top, QEvent::MouseMove, globalOnPage({100, 60}));
    // Back over the ruler after having been on the page, so a guide was already under way when it
    // is given up.
    send(top, QEvent::MouseMove, onRuler);
    send(top, QEvent::MouseButtonRelease, onRuler);
    EXPECT_TRUE(guides().empty());
}

TEST_F(CanvasRulersTest, EnterOnAFocusedRulerPutsAGuideAtItsIndicator)
{
    CanvasRuler &left = rulers().verticalRuler();
    left.setFocus();
    const auto key = [&](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&left, &event);
    };
    // Home puts the indicator at 0, Shift+Down adds 10 and plain Down adds 1, which makes 11.
    key(Qt::Key_Home);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Left); // across the ruler: nothing
    EXPECT_EQ(left.indicator(), 11.0);
    key(Qt::Key_Return);
    ASSERT_EQ(guides().size(), 1u);
    EXPECT_EQ(guides().front().direction, QStringLiteral("horizontal"));
    EXPECT_EQ(guides().front().position, 11);
    // From 11 the first large step leads to 1 and the second would lead to -9, so the indicator
    // stops at 0.
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(left.indicator(), 0.0) << "kept on the page";
}

TEST_F(CanvasRulersTest, ReferenceLinesShowAndHideTheGuidesAndTheToolbarFollows)
{
    page_guides::addGuideLine(*page("A"), 50, QStringLiteral("vertical"));
    // The guide was written straight to the page, so the overlay is brought up to date by hand. It
    // still shows none, because reference lines start hidden.
    workspace->interactionBinder().refresh();
    const auto shownGuides = [&] { return workspace->interactionBinder().overlayWidget().overlay().guides.size(); };
    EXPECT_EQ(shownGuides(), 0u);
    workspace->toolbar().action("reference-lines")->trigger();
    EXPECT_EQ(shownGuides(), 1u);
    EXPECT_TRUE(workspace->toolbar().action("reference-lines")->isChecked());
    workspace->toolbar().action("reference-lines")->trigger();
    EXPECT_EQ(shownGuides(), 0u);
}

TEST_F(CanvasRulersTest, TheRulerButtonHidesAndShowsTheRulersThroughTheSettings)
{
    ASSERT_TRUE(rulers().rulersShown());
    // The button goes through the stored setting, and the rulers follow it.
    workspace->toolbar().action("ruler")->trigger();
    EXPECT_FALSE(rulers().rulersShown());
    EXPECT_FALSE(config->canvas().value("showRulers").toBool());
    // Now the other way round: a change made in the settings has to reach both the rulers and the
    // button's checked state.
    config->updateCanvasConfig({{"showRulers", true}});
    EXPECT_TRUE(rulers().rulersShown());
    EXPECT_TRUE(workspace->toolbar().action("ruler")->isChecked());
}

} // namespace
} // namespace velmora::testing
