/*
 * Drives the two behaviour tabs through their own methods: a selection goes in by showSelection,
 * edits go in by the tabs' setters, and the results are read back from the page as well as from
 * the widgets. A shared fixture supplies a page with one graphic, "g", the edit state that tracks
 * its selection, and a script environment running on the fixture's clock. Timers are stored on the
 * page and handlers in the graphic's events, so the tests check the stored JSON, not just what the
 * tabs show.
 */
#include "editor/behaviour/interaction_tab.h"
#include "editor/behaviour/timer_tab.h"
#include "page_fixture.h"
#include "qt_printers.h"
#include "runtime/js/js_engine.h"
#include "stores/page_edit_state.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class BehaviourTabsTest : public ::testing::Test
{
protected:
    BehaviourTabsTest() { fixture.add(QStringLiteral("rect"), 0, 0, 50, 50, QStringLiteral("g")); }
    // The page's timers stop on the fixture's clock, which goes before the page.
    ~BehaviourTabsTest() override { fixture.page.reset(); }

    // Must stay the first member: state is built from its page and environment from its clock, and
    // members are initialised in declaration order.
    testing::PageFixture fixture;
    PageEditState state{*fixture.page};
    TimerEnvironment environment{JsEngine::shared(), ScriptApiServices{nullptr, &fixture.clock}};
};

TEST_F(BehaviourTabsTest, TimerTabEditsThePagesTimersAndKeepsItsDebugRuns)
{
    TimerTab tab(fixture.clock, environment);
    EXPECT_FALSE(tab.isEnabled());
    tab.showSelection(&state);
    EXPECT_TRUE(tab.isEnabled());

    tab.addTimer();
    ASSERT_EQ(fixture.page->timers().size(), 1);
    EXPECT_EQ(fixture.page->timers().at(0).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("定时器01"));
    EXPECT_EQ(tab.timerList()->count(), 1);
    EXPECT_EQ(tab.scriptEdit()->toPlainText(), QStringLiteral("// Write your script here"));

    tab.nameEdit()->setText(QStringLiteral("Pump"));
    // Logs at once, sleeps 10, then throws, so the log can be checked once before the failure and
    // once after it.
    tab.scriptEdit()->setPlainText(QStringLiteral("utils.log('ran'); await sleep(10); throw new Error('late')"));
    // The two fields are only widget text until this call, and the stored timer is read after it.
    tab.applyEdits();
    const QJsonObject stored = fixture.page->timers().at(0).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Pump"));
    EXPECT_FALSE(tab.timers()->manager().isTimerRunning(tab.currentTimerId())); // the editor runs nothing by itself

    tab.runCurrentTimer();
    ASSERT_EQ(tab.logList()->count(), 1);
    EXPECT_TRUE(tab.logList()->item(0)->text().contains(QStringLiteral("✅ ran")));
    // Moves the clock by exactly the 10 the script sleeps; it resumes and throws, and row 0 must
    // then show the failure.
    fixture.clock.advance(10);
    EXPECT_TRUE(tab.logList()->item(0)->text().contains(QStringLiteral("❌")));
    // With the first run this makes 61 runs, enough to reach the cap and hold the list there. A
    // cap raised above what these runs log would need a longer loop.
    for (int i = 0; i < 60; ++i)
        tab.runCurrentTimer();
    EXPECT_EQ(tab.logList()->count(), TimerTab::MAX_PANEL_LOGS);

    // Another page, then none.
    testing::PageFixture other;
    PageEditState otherState{*other.page};
    tab.showSelection(&otherState);
    EXPECT_EQ(tab.timerList()->count(), 0);
    // otherState and its page are declared after tab and so destroyed before it; the tab lets go
    // of them here.
    tab.showSelection(nullptr);
    EXPECT_FALSE(tab.isEnabled());
}

TEST_F(BehaviourTabsTest, InteractionTabWritesHandlersKeyedByTheirIds)
{
    InteractionTab tab;
    tab.showSelection(&state);
    EXPECT_FALSE(tab.isEnabled()); // nothing selected
    state.selectGraphic(QStringLiteral("g"));
    tab.showSelection(&state);
    ASSERT_TRUE(tab.isEnabled());

    tab.addHandler();
    tab.addAction();
    tab.setActionTarget(QStringLiteral("lamp"));
    tab.setActionType(QStringLiteral("api"));
    // Target and value come after the type because changing the type resets both; "lamp" from
    // above must not survive.
    tab.setActionTarget(QStringLiteral("/api/v1/control/:deviceId"));
    tab.setActionValue(QStringLiteral("{\"command\":\"start\",\"deviceId\":\"p1\"}"));
    tab.addCondition();
    tab.setCondition(0, QStringLiteral("graphic.customProps.level"), QStringLiteral("greaterThan"),
                     QStringLiteral("5"));
    tab.setHandlerEvent(QStringLiteral("dblclick"));

    const GraphicPtr g = fixture.page->findGraphicById(QStringLiteral("g"));
    const QJsonObject handlers = g->events()->value(QStringLiteral("eventHandlers")).toObject();
    ASSERT_EQ(handlers.size(), 1);
    // The id is generated when the handler is added, so the test takes it from the map's key and
    // then checks that the handler carries the same one.
    const QString id = handlers.keys().front();
    const EventHandler stored = EventHandler::fromJSON(handlers.value(id).toObject());
    EXPECT_EQ(stored.id, id);
    EXPECT_EQ(stored.eventType, QStringLiteral("dblclick"));
    ASSERT_EQ(stored.actions.size(), 1u);
    EXPECT_EQ(stored.actions[0].actionType, QStringLiteral("api"));
    EXPECT_EQ(stored.actions[0].target, QStringLiteral("/api/v1/control/:deviceId"));
    EXPECT_EQ(stored.actions[0].value.toObject().value(QStringLiteral("command")).toString(), QStringLiteral("start"));
    EXPECT_EQ(stored.actions[0].conditions.at(0).toObject().value(QStringLiteral("operator")).toString(),
              QStringLiteral("greaterThan"));

    // A type change resets target and value as the editor defines.
    tab.setActionType(QStringLiteral("script"));
    const EventAction retyped = eventHandlersOf(*g).front().actions.front();
    EXPECT_EQ(retyped.target, QStringLiteral("setProperty"));
    EXPECT_TRUE(retyped.value.isObject());

    // Undo brings the previous handlers back into the tab.
    fixture.page->undo();
    // One undo takes back only the last change, the switch to script, and the tab must show it
    // without another showSelection.
    EXPECT_EQ(tab.handlers().front().actions.front().actionType, QStringLiteral("api"));
    tab.removeHandler();
    EXPECT_TRUE(eventHandlersOf(*g).empty());
}

} // namespace
} // namespace velmora
