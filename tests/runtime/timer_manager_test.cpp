/*
 * Tests timers that run user scripts against a page, on a virtual clock. A timer record holds the
 * script, its type and interval; starting it binds it to a page, ticks of the clock run the
 * script, and runs leave a count and a log entry that the tests read back. The later part covers
 * the layer that ties such timers to one page, where edits are written into the page and runs are
 * stored without marking it as changed.
 */
#include "core/graphics/error_service.h"
#include "page_fixture.h"
#include "qt_printers.h"
#include "runtime/behaviour/page_timers.h"
#include "runtime/behaviour/timer_manager.h"
#include "runtime/js/js_engine.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class TimerManagerTest : public ::testing::Test
{
protected:
    TimerManagerTest() { fixture.add(QStringLiteral("rect"), 10, 20, 100, 50, QStringLiteral("g")); }

    // The repeat count is left out of the config when none is given, because a missing count and a
    // count of 0 mean different things to a timeout timer.
    TimerRecord add(const QString &script, const QString &type = QStringLiteral("interval"), double interval = 1000,
                    std::optional<int> repeat = std::nullopt)
    {
        QJsonObject config{{"script", script}, {"type", type}, {"interval", interval}};
        if (repeat)
            config.insert(QStringLiteral("repeatCount"), *repeat);
        return timers.addTimer(config);
    }
    int runs(const QString &id) const { return timers.getTimer(id)->executeCount; }
    QPointF position() const { return fixture.page->findGraphicById(QStringLiteral("g"))->getPosition(); }

    testing::PageFixture fixture;
    // Refers to the clock inside the fixture, so the fixture must be declared first. The
    // environment and the timers in turn use this clock and the members above them, which fixes
    // the order of these declarations.
    VirtualClock &clock = fixture.clock;
    TimerEnvironment environment{JsEngine::shared(), ScriptApiServices{nullptr, &clock}};
    ErrorService errors;
    TimerManager timers{clock, environment, &errors};
};

TEST_F(TimerManagerTest, NewTimersContinueTheHighestNumber)
{
    timers.addTimer({{"name", "定时器01"}});
    timers.addTimer({{"name", "定时器05"}});
    timers.addTimer({{"name", "Pump check"}});
    // The next number follows the highest one in use, 05, and not the number of timers, which is
    // three. The placeholder "New Timer" and an empty name count as no name and get a number too.
    EXPECT_EQ(timers.addTimer().name, QStringLiteral("定时器06"));
    EXPECT_EQ(timers.addTimer({{"name", "New Timer"}}).name, QStringLiteral("定时器07"));
    EXPECT_EQ(timers.addTimer({{"name", ""}}).name, QStringLiteral("定时器08"));
    const TimerRecord fresh = timers.addTimer();
    EXPECT_TRUE(fresh.id.startsWith(QStringLiteral("timer-")));
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(fresh.type, QStringLiteral("interval"));
    EXPECT_EQ(fresh.interval, 1000);
    // Being enabled is just a flag on a new timer; it does not run until it is started.
    EXPECT_FALSE(timers.isTimerRunning(fresh.id));
}

TEST_F(TimerManagerTest, TimeoutTimersRunTheirCountThenStop)
{
    // A count of 0 still gives one run, while -1 or no count goes on without end: one run per 500
    // ms makes 10 in 5 s. With a count of 3 the runs come at 500, 1000 and 1500 ms.
    const struct
    {
        std::optional<int> repeat;
        int expectedRuns; // within 5 s
        bool stillRunning;
    } cases[] = {{3, 3, false}, {0, 1, false}, {-1, 10, true}, {std::nullopt, 10, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.repeat ? *c.repeat : 999);
        const TimerRecord t = add(QStringLiteral("utils.log('tick')"), QStringLiteral("timeout"), 500, c.repeat);
        timers.startTimer(t.id, fixture.page.get());
        clock.advance(499);
        EXPECT_EQ(runs(t.id), 0);
        clock.advance(1);
        EXPECT_EQ(runs(t.id), 1);
        clock.advance(4500);
        EXPECT_EQ(runs(t.id), c.expectedRuns);
        EXPECT_EQ(timers.isTimerRunning(t.id), c.stillRunning);
        // Timers without an end would otherwise keep running through the following cases on the
        // shared clock.
        timers.removeTimer(t.id);
    }
}

TEST_F(TimerManagerTest, OutputFailuresAndCounts)
{
    // A script that throws counts as a run and keeps the output it had written before. One that
    // does not compile never ran, so its count stays 0, yet it still leaves a log entry. notify
    // writes two lines, one of its own and one in the form of a log message.
    const struct
    {
        const char *script;
        bool success;
        const char *output;
        const char *errorContains;
        int counted;
    } cases[] = {
        {"utils.log({a: 1}); utils.log('x', 2, null)", true, "{\"a\":1}\nx 2 null", "", 1},
        {"utils.log('before'); throw new Error('boom')", false, "before", "boom", 1},
        {"this is not javascript", false, "", "", 0},
        {"api.writeTag('t1', {v: 1}); api.switchPage('p2'); api.notify('hi')", true,
         "[writeTag] t1 = {\"v\":1}\n[switchPage] p2\n[notify:info] hi\n[info] [notify] hi", "", 1},
        {"utils.log(page.name, page.getGraphicById('g').getSize().width, page.getGraphicById('nope'))", true,
         "Page 100 null", "", 1},
    };
    fixture.page->updatePageProperties({{"name", "Page"}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const TimerRecord t = add(QString::fromUtf8(c.script));
        const auto result = timers.executeTimer(t.id, fixture.page.get());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->success, c.success) << result->error.toStdString();
        EXPECT_EQ(result->output, QString::fromUtf8(c.output));
        EXPECT_TRUE(result->error.contains(QString::fromUtf8(c.errorContains)));
        EXPECT_EQ(runs(t.id), c.counted);
        ASSERT_EQ(timers.getExecutionLogs(t.id).size(), 1);
        EXPECT_EQ(timers.getExecutionLogs(t.id).front().success, c.success);
    }
    EXPECT_FALSE(errors.getErrors().empty());
    // The last error kept comes from a failing case, although successful cases ran after it.
    EXPECT_EQ(errors.getErrors().back().context, QStringLiteral("TimerManager.executeScriptInSandbox"));
}

TEST_F(TimerManagerTest, FailureAfterAWaitTurnsTheSameLogEntry)
{
    const TimerRecord t = add(QStringLiteral("utils.log('start'); await sleep(10); throw new Error('late')"));
    const auto result = timers.executeTimer(t.id, fixture.page.get());
    ASSERT_TRUE(result);
    // executeTimer returns at the first await, so the run is reported as a success with the output
    // written so far.
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->output, QStringLiteral("start"));
    ASSERT_EQ(timers.getExecutionLogs(t.id).size(), 1);
    EXPECT_TRUE(timers.getExecutionLogs(t.id).front().success);
    clock.advance(10);
    // The rejection after 10 ms rewrites the existing entry instead of adding a second one, and
    // the run is not counted again.
    ASSERT_EQ(timers.getExecutionLogs(t.id).size(), 1);
    EXPECT_FALSE(timers.getExecutionLogs(t.id).front().success);
    EXPECT_TRUE(timers.getExecutionLogs(t.id).front().error.contains(QStringLiteral("late")));
    EXPECT_EQ(runs(t.id), 1);
}

// The same broken script is given to both kinds of timer. The timeout timer gives up after its
// first attempt. The interval timer tries again at every tick, 10 times in 1000 ms, and logs each
// attempt without counting a run.
TEST_F(TimerManagerTest, ACompileErrorStopsATimeoutTimerButNotAnIntervalTimer)
{
    const TimerRecord timeout = add(QStringLiteral("}"), QStringLiteral("timeout"), 100);
    const TimerRecord interval = add(QStringLiteral("}"), QStringLiteral("interval"), 100);
    timers.startAllTimers(fixture.page.get());
    clock.advance(1000);
    EXPECT_FALSE(timers.isTimerRunning(timeout.id));
    EXPECT_EQ(timers.getExecutionLogs(timeout.id).size(), 1);
    EXPECT_TRUE(timers.isTimerRunning(interval.id));
    EXPECT_EQ(timers.getExecutionLogs(interval.id).size(), 10);
    EXPECT_EQ(runs(interval.id), 0);
}

TEST_F(TimerManagerTest, RunsOfOneIntervalTimerNeverOverlap)
{
    const TimerRecord t = add(QStringLiteral("moveGraphic('g', 0, 0); await sleep(2500); moveGraphic('g', 50, 50)"));
    timers.startTimer(t.id, fixture.page.get());
    clock.advance(5000);
    // Runs at 1 s and 4 s; the ticks at 2, 3 and 5 s find the previous run still waiting.
    EXPECT_EQ(runs(t.id), 2);
    // The first run put the graphic at (50, 50) at 3.5 s, and the second one moved it back to (0,
    // 0) at 4 s. That run sleeps until 6.5 s, which the next advance reaches exactly.
    EXPECT_EQ(position(), QPointF(0, 0));
    clock.advance(1500);
    EXPECT_EQ(position(), QPointF(50, 50));
}

TEST_F(TimerManagerTest, ScriptTimersStopWithTheirTimer)
{
    // The single run comes at 100 ms and sets up an interval inside the script. That interval
    // fires at 200, 300 and 400 ms, so x reaches 30 when the clock is at 400.
    const TimerRecord t = add(QStringLiteral("let x = 0; setInterval(() => moveGraphic('g', x += 10, 0), 100)"),
                              QStringLiteral("timeout"), 100, 0);
    timers.startTimer(t.id, fixture.page.get());
    clock.advance(400);
    EXPECT_EQ(position(), QPointF(30, 0));
    EXPECT_FALSE(timers.isTimerRunning(t.id)); // its one run is over, its script timer is not
    // Stopping matters even for a timer that no longer counts as running, because it also ends the
    // intervals its script has left behind.
    timers.stopTimer(t.id);
    clock.advance(1000);
    EXPECT_EQ(position(), QPointF(30, 0));
}

TEST_F(TimerManagerTest, SettingOneCustomPropertyKeepsTheOthers)
{
    const GraphicPtr g = fixture.page->findGraphicById(QStringLiteral("g"));
    // What is set under "properties" here is read back under config.customProps. The script then
    // writes one path below that object, which must change the one key and not replace the whole
    // object.
    ASSERT_TRUE(g->update(QJsonObject{{"properties", QJsonObject{{"text", "--"}, {"fontSize", 18}}}}).ok());
    const TimerRecord t = add(QStringLiteral("page.updateGraphicProperty('g', 'config.customProps.text', 'now')"));
    ASSERT_TRUE(timers.executeTimer(t.id, fixture.page.get())->success);
    EXPECT_EQ(g->getProperty(QStringLiteral("config.customProps.text")).toString(), QStringLiteral("now"));
    EXPECT_EQ(g->getProperty(QStringLiteral("config.customProps.fontSize")).toInt(), 18) << "a sibling survives";
}

TEST_F(TimerManagerTest, PageFunctionsAndTheApiActOnThePage)
{
    // The first move targets the position the graphic already has, so it is skipped and leaves the
    // only line of output. The last move gives no y, which keeps the old 20. The short path
    // 'style.color' is the same property as config.style.color.
    const TimerRecord t = add(QStringLiteral("api.moveGraphic('g', 10, 20); page.updateGraphicProperty('g', "
                                             "'style.color', 'red'); hideGraphic('g'); api.moveGraphic('g', 40)"));
    const auto result = timers.executeTimer(t.id, fixture.page.get());
    EXPECT_EQ(result->output, QStringLiteral("[skip] g 已在目标位置 (10, 20)，跳过移动"));
    const GraphicPtr g = fixture.page->findGraphicById(QStringLiteral("g"));
    EXPECT_EQ(g->getProperty(QStringLiteral("config.style.color")).toString(), QStringLiteral("red"));
    EXPECT_FALSE(g->getVisible());
    EXPECT_EQ(g->getPosition(), QPointF(40, 20));
    // Without a page, `page` is null and the helpers do nothing.
    const TimerRecord pageless = add(QStringLiteral("showGraphic('g'); api.moveGraphic('g', 0, 0); utils.log(page)"));
    const auto detached = timers.executeTimer(pageless.id, nullptr);
    EXPECT_TRUE(detached->success) << detached->error.toStdString();
    EXPECT_EQ(detached->output, QStringLiteral("null"));
    // Still hidden by the first script, since showGraphic had no page to act on.
    EXPECT_FALSE(g->getVisible());
}

TEST_F(TimerManagerTest, LogsKeepTheLatestHundred)
{
    const TimerRecord t = add(QStringLiteral("utils.log(timer.getExecutionCount())"));
    // A script sees the number of runs before its own, so the outputs go from 0 to 129. Keeping
    // the last 100 of them leaves 30 to 129.
    for (int i = 0; i < 130; ++i)
        timers.executeTimer(t.id);
    const auto logs = timers.getExecutionLogs(t.id);
    ASSERT_EQ(logs.size(), TimerManager::MAX_LOGS_PER_TIMER);
    EXPECT_EQ(logs.front().output, QStringLiteral("30"));
    EXPECT_EQ(logs.back().output, QStringLiteral("129"));
    timers.clearExecutionLogs();
    EXPECT_TRUE(timers.getExecutionLogs(t.id).isEmpty());
}

TEST_F(TimerManagerTest, LoadingTakesStoredRecordsAsTheyAreAndStartsNothing)
{
    // The records are deliberately uneven: an unknown type, an interval that is text, an id that
    // occurs twice and an entry that is no object.
    const QJsonArray stored{
        QJsonObject{{"id", "a"}, {"type", "once"}, {"interval", "fast"}, {"enabled", true}, {"executeCount", 4}},
        QJsonObject{{"id", "b"}, {"type", "timeout"}, {"repeatCount", 2}, {"lastExecuteTime", 1234}},
        QJsonObject{{"id", "a"}, {"name", "duplicate"}},
        QJsonValue(42),
    };
    timers.fromJSON(stored);
    const auto all = timers.getAllTimers();
    // The second "a" and the number 42 are dropped, and the first "a" wins. Unusable values fall
    // back to type interval and 1000 ms. A missing name becomes "New Timer" here, without the
    // numbering that addTimer applies, and stored counters are kept.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].type, QStringLiteral("interval"));
    EXPECT_EQ(all[0].interval, 1000);
    EXPECT_EQ(all[0].name, QStringLiteral("New Timer"));
    EXPECT_EQ(all[0].executeCount, 4);
    EXPECT_EQ(all[1].repeatCount, 2);
    EXPECT_EQ(all[1].lastExecuteTime, 1234);
    EXPECT_FALSE(timers.isTimerRunning(QStringLiteral("a")));
    EXPECT_EQ(timers.toJSON().at(1).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("timeout"));
}

TEST_F(TimerManagerTest, EnablingThroughAnUpdateStartsAndDisablingStops)
{
    const TimerRecord t = add(QStringLiteral("utils.log(1)"));
    timers.updateTimer(t.id, {{"enabled", false}});
    EXPECT_FALSE(timers.isTimerRunning(t.id));
    // Setting the flag through an update also starts the timer, unlike enableTimer further down.
    // The first run comes one full interval later, at 1000 ms.
    timers.updateTimer(t.id, {{"enabled", true}});
    EXPECT_TRUE(timers.isTimerRunning(t.id));
    clock.advance(1000);
    EXPECT_EQ(runs(t.id), 1);
    timers.disableTimer(t.id);
    clock.advance(3000);
    EXPECT_EQ(runs(t.id), 1);
    timers.enableTimer(t.id); // sets the flag only
    EXPECT_FALSE(timers.isTimerRunning(t.id));
}

// The timer notices at its next tick that its page is gone. It then stops itself without running
// the script, so the count stays 0.
TEST_F(TimerManagerTest, ATimerOfADisposedPageStops)
{
    const TimerRecord t = add(QStringLiteral("moveGraphic('g', 1, 1)"));
    timers.startTimer(t.id, fixture.page.get());
    fixture.page.reset();
    clock.advance(1000);
    EXPECT_FALSE(timers.isTimerRunning(t.id));
    EXPECT_EQ(runs(t.id), 0);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST(PageTimers, EditsGoIntoThePageAndRunsAreKeptWithoutMarkingIt)
{
    testing::PageFixture fixture;
    fixture.add(QStringLiteral("rect"), 0, 0, 10, 10, QStringLiteral("g"));
    fixture.page->setTimers(
        QJsonArray{QJsonObject{{"id", "stored"}, {"name", "定时器03"}, {"script", "utils.log('tick')"}}}, false);
    TimerEnvironment environment{JsEngine::shared(), ScriptApiServices{nullptr, &fixture.clock}};
    // Created with new and never deleted here, because the page destroys it along with itself. The
    // stored timer is loaded from the page during construction.
    auto *timers = new PageTimers(*fixture.page, fixture.clock, environment);
    ASSERT_EQ(timers->getAllTimers().size(), 1);

    const TimerRecord added = timers->addTimer({{"enabled", false}});
    // Numbering goes on from the stored 03. Adding a timer is an edit, so the page gets the new
    // record and becomes dirty.
    EXPECT_EQ(added.name, QStringLiteral("定时器04"));
    EXPECT_TRUE(fixture.page->isDirty());
    EXPECT_EQ(fixture.page->timers().size(), 2);

    // Reset here so that the check after the run shows the effect of the run alone.
    fixture.page->clearDirty();
    timers->startTimers();
    fixture.clock.advance(1000);
    // The count is written back into the page's own record, but a run is not a user edit and must
    // not make the page look unsaved.
    EXPECT_EQ(fixture.page->timers().at(0).toObject().value(QStringLiteral("executeCount")).toInt(), 1);
    EXPECT_FALSE(fixture.page->isDirty());

    // Enabling by an edit starts the timer with its page.
    timers->updateTimer(added.id, {{"enabled", true}, {"script", "moveGraphic('g', 9, 9)"}, {"interval", 300}});
    fixture.clock.advance(300);
    EXPECT_EQ(fixture.page->findGraphicById(QStringLiteral("g"))->getPosition(), QPointF(9, 9));

    // The page takes its timers with it.
    QPointer<PageTimers> watch(timers);
    // QPointer turns null when its object is destroyed, which proves that deleting the page took
    // the timers along. Moving the clock on afterwards would expose a tick that was still
    // registered.
    fixture.page.reset();
    EXPECT_TRUE(watch.isNull());
    fixture.clock.advance(5000);
}

} // namespace
} // namespace velmora
