/*
 * Drives a PageRuntime over a small page with a virtual clock, so timers, enter animations and
 * event handlers can be checked without waiting. The fixture prepares a button whose click hides a
 * lamp, a fade-in on the lamp and a timer that moves it down. One test follows a runtime through
 * start, change and stop; the other removes the page while the runtime is still active.
 */
#include "core/animation/frame_clock.h"
#include "page_fixture.h"
#include "qt_printers.h"
#include "runtime/behaviour/page_runtime.h"
#include "runtime/js/js_engine.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class PageRuntimeTest : public ::testing::Test
{
protected:
    PageRuntimeTest()
    {
        fixture.add(QStringLiteral("rect"), 0, 0, 50, 50, QStringLiteral("button"));
        fixture.add(QStringLiteral("rect"), 100, 0, 50, 50, QStringLiteral("lamp"));
        fixture.page->updateGraphic(
            QStringLiteral("button"),
            {{"events",
              QJsonArray{QJsonObject{
                  {"id", "h1"},
                  {"eventType", "click"},
                  {"actions", QJsonArray{QJsonObject{{"id", "a1"}, {"actionType", "hide"}, {"target", "lamp"}}}}}}}});
        fixture.page->updateGraphic(QStringLiteral("lamp"),
                                    {{"animation",
                                      QJsonObject{{"enabled", true}, {"type", "fade-in"}, {"duration", 1}}}});
        // Each firing adds 10 to the lamp's y position, so the position tells how often the timer
        // has fired. The x value is written as 100 each time and stays where the fixture placed
        // it.
        fixture.page->setTimers(
            QJsonArray{
                QJsonObject{{"id", "t"},
                            {"script", "moveGraphic('lamp', 100, page.getGraphicById('lamp').getPosition().y + 10)"}}},
            false);
        services.clock = &fixture.clock;
        services.frames = &frames;
        services.timers = &environment;
    }
    // The lookup result is used without a check, so this may be called only while the page and its
    // lamp exist.
    QPointF lampAt() const { return fixture.page->findGraphicById(QStringLiteral("lamp"))->getPosition(); }

    testing::PageFixture fixture;
    // Built from fixture.clock, as is the environment below, so fixture has to be declared before
    // both; members are constructed in declaration order and destroyed in reverse.
    FrameClock frames{fixture.clock};
    TimerEnvironment environment{JsEngine::shared(), ScriptApiServices{nullptr, &fixture.clock}};
    PageRuntime::Services services;
};

TEST_F(PageRuntimeTest, StartRunsTimersAnimationsAndHandlersAndStopEndsThem)
{
    PageRuntime runtime(*fixture.page, services);
    int redraws = 0;
    runtime.setRedraw([&redraws] { ++redraws; });
    runtime.start();
    EXPECT_TRUE(runtime.enterAnimations().isPlaying(QStringLiteral("lamp")));
    fixture.clock.advance(2000);
    // The lamp started at y 0, so 20 means exactly two firings within the 2000 ms. The fade-in has
    // run out in the same time.
    EXPECT_EQ(lampAt(), QPointF(100, 20));
    EXPECT_FALSE(runtime.enterAnimations().isPlaying(QStringLiteral("lamp")));
    EXPECT_GT(redraws, 0);

    runtime.handlePointerEvent(QStringLiteral("button"), QStringLiteral("click"));
    EXPECT_FALSE(fixture.page->findGraphicById(QStringLiteral("lamp"))->getVisible());

    // A graphic added while running plays its enter animation and gets its handlers.
    const GraphicPtr late = fixture.add(QStringLiteral("rect"), 0, 100, 10, 10, QStringLiteral("late"));
    // The events are set after the graphic was added and after start, so the runtime has to pick
    // up later edits as well as additions.
    fixture.page->updateGraphic(QStringLiteral("late"),
                                {{"events",
                                  QJsonArray{QJsonObject{{"id", "h2"},
                                                         {"eventType", "dblclick"},
                                                         {"actions", QJsonArray{QJsonObject{{"id", "a"},
                                                                                            {"actionType", "show"},
                                                                                            {"target", "lamp"}}}}}}}});
    runtime.handlePointerEvent(QStringLiteral("late"), QStringLiteral("dblclick"));
    // Showing the lamp again also prepares the check after stop: a click that still worked would
    // hide it, which could not be noticed if it were hidden already.
    EXPECT_TRUE(fixture.page->findGraphicById(QStringLiteral("lamp"))->getVisible());

    runtime.stop();
    const QPointF stoppedAt = lampAt();
    fixture.clock.advance(5000);
    EXPECT_EQ(lampAt(), stoppedAt);
    runtime.handlePointerEvent(QStringLiteral("button"), QStringLiteral("click"));
    EXPECT_TRUE(fixture.page->findGraphicById(QStringLiteral("lamp"))->getVisible());
    // Together these two show that stop cancels its work instead of merely ignoring it: no frame
    // is requested and the clock holds no scheduled callback.
    EXPECT_FALSE(frames.framePending());
    EXPECT_EQ(fixture.clock.pendingCount(), 0u);
}

TEST_F(PageRuntimeTest, APageThatGoesAwayTakesItsBehaviourWithIt)
{
    // Held by pointer so that the test chooses the order of destruction: the page goes first, and
    // the runtime must notice this by itself.
    auto runtime = std::make_unique<PageRuntime>(*fixture.page, services);
    runtime->start();
    fixture.page.reset();
    EXPECT_FALSE(runtime->running());
    // Any timer or animation left behind would now run against a destroyed page. Destroying the
    // runtime afterwards must likewise not touch it.
    fixture.clock.advance(5000);
    runtime.reset();
}

} // namespace
} // namespace velmora
