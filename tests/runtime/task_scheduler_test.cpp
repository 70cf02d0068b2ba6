/*
 * Checks a cron task scheduler against a real script engine, both on one virtual clock. The
 * scheduler starts a registered script when its minute comes, and the tests count runs in the
 * engine's history. UTC is passed in so that the expected times do not depend on the machine.
 */
#include "core/base/virtual_clock.h"
#include "runtime/behaviour/task_scheduler.h"
#include "runtime/script/script_engine.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class TaskSchedulerTest : public ::testing::Test
{
protected:
    TaskSchedulerTest()
    {
        engine.registerScript({QStringLiteral("s1"), QStringLiteral("S1"), QStringLiteral("return 1"), true, 0, 1000});
    }
    int runsOf(const QString &scriptId) const { return int(engine.getExecutionHistory(scriptId).size()); }

    // 2026-12-15 10:00:30 UTC
    VirtualClock clock{1'797'328'830'000};
    ScriptEngine engine{ScriptEngine::Dependencies{nullptr, &clock}};
    TaskScheduler scheduler{clock, engine, QTimeZone::utc()};
};

TEST_F(TaskSchedulerTest, TasksRunOnTheirScheduleAndRestWhenPaused)
{
    const auto task = scheduler.schedule(QStringLiteral("s1"), QStringLiteral("*/5 * * * *"));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task.value().nextRunTime, 1'797'329'100'000); // 10:05
    EXPECT_TRUE(task.value().taskId.startsWith(QStringLiteral("task_s1_")));
    // From 10:00:30 to 10:11:30, which takes in 10:05 and 10:10.
    clock.advance(11 * 60'000);
    EXPECT_EQ(runsOf(QStringLiteral("s1")), 2);
    EXPECT_EQ(scheduler.getAll().front().runCount, 2);
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("s1")).front().triggerType, QStringLiteral("cron"));

    scheduler.pause(task.value().taskId);
    EXPECT_FALSE(scheduler.checking());
    // The clock reaches 10:41:30 without a run, and resuming does not make up for the missed
    // times: the next five minutes add just 10:45.
    clock.advance(30 * 60'000);
    EXPECT_EQ(runsOf(QStringLiteral("s1")), 2);

    scheduler.resume(task.value().taskId);
    clock.advance(5 * 60'000);
    EXPECT_EQ(runsOf(QStringLiteral("s1")), 3);
    EXPECT_EQ(scheduler.getByScriptId(QStringLiteral("s1")).size(), 1);

    scheduler.cancel(task.value().taskId);
    EXPECT_FALSE(scheduler.checking());
    EXPECT_TRUE(scheduler.getAll().isEmpty());
}

TEST_F(TaskSchedulerTest, InvalidExpressionsAreRefused)
{
    // Both numbers are in range for their fields, but 31 February never comes, so the task could
    // never run.
    const auto refused = scheduler.schedule(QStringLiteral("s1"), QStringLiteral("0 0 31 2 *"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("Invalid cron expression: ")));
    EXPECT_TRUE(scheduler.getAll().isEmpty());
    EXPECT_FALSE(scheduler.checking());
}

} // namespace
} // namespace velmora
