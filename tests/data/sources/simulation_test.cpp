/*
 * Tests the sources of artificial data on a virtual clock whose time and random numbers are under
 * the test's control. Value generators are called directly, while the mock engine and the
 * simulation engine are observed through the events they put on a DataEventBus. Both engines act
 * only when the clock is advanced after start(), which makes the exact number and order of events
 * checkable.
 */
#include "data/sources/mock_engine.h"
#include "data/sources/simulation_engine.h"
#include "data/sources/value_generators.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::data;

namespace {

TEST(ValueGeneratorTest, GeneratorsFollowTimeAndTheirParameters)
{
    struct Case
    {
        const char *type;
        QJsonObject params;
        qint64 advance;
        double expected;
    };
    const QList<Case> cases{
        {"sinWave", {}, 1250, 60}, // a quarter period: amplitude + offset
        {"ramp", {{QStringLiteral("min"), 10}, {QStringLiteral("max"), 20}}, 12500, 12.5}, // wraps every period
        {"pulse", {}, 500, 1},
        {"pulse", {}, 1500, 0},
        {"noise", {}, 0, 50},      // random 0.5: no noise
        {"randomWalk", {}, 0, 50}, // random 0.5: no step
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        VirtualClock clock;
        auto generator = makeValueGenerator(QLatin1String(c.type), clock);
        ASSERT_NE(generator, nullptr);
        clock.advance(c.advance);
        // Undefined means there is no previous value, so the random walk begins at its default of
        // 50.
        EXPECT_DOUBLE_EQ(generator->next(QJsonValue::Undefined, c.params), c.expected);
    }
    VirtualClock clock;
    // The highest random number gives an upward step, which from 99.5 would pass the upper limit.
    clock.setRandomValues({1.0});
    auto walk = makeValueGenerator(QStringLiteral("randomWalk"), clock);
    EXPECT_DOUBLE_EQ(walk->next(99.5, {}), 100) << "clamped to max";
    // An unknown type gives a null pointer, so callers have to check the result.
    EXPECT_EQ(makeValueGenerator(QStringLiteral("square"), clock), nullptr);
}

TEST(MockEngineTest, DeviceTagModeEmitsGeneratedValuesUntilStopped)
{
    VirtualClock clock;
    DataEventBus bus(clock);
    QList<TagChange> changes;
    bus.on(data_events::TAG_VALUE_CHANGED, [&](const DataEvent &event) { changes.append(*event.change); });
    MockEngine mock(bus, clock);
    mock.configure(
        {{QStringLiteral("mode"), QStringLiteral("deviceTag")},
         {QStringLiteral("deviceTagMock"), QJsonObject{{QStringLiteral("tagId"), QStringLiteral("m1")},
                                                       {QStringLiteral("generatorType"), QStringLiteral("ramp")},
                                                       {QStringLiteral("updateInterval"), 500}}}});
    mock.start();
    // With an interval of 500 ms the values come at 500 and 1000 ms. start() itself emits none,
    // which is why exactly two are expected.
    clock.advance(1000);
    mock.stop();
    // A timer still running after stop() would add two more changes here.
    clock.advance(1000);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].value.toDouble(), 10);
    EXPECT_EQ(changes[1].sourceId, QLatin1String("mock-device"));
    // The last values remain readable after stop().
    EXPECT_EQ(mock.getLastValues().value(QLatin1String("m1")).toDouble(), 10);
}

TEST(SimulationEngineTest, StepsRunAtTheirDelayOverTheSpeed)
{
    VirtualClock clock;
    DataEventBus bus(clock);
    QStringList events;
    // All types go into one list, so the order between different kinds of events can be checked as
    // well.
    for (const char *type : {"tagValueChanged", "simulationStarted", "simulationStepChanged", "simulationStopped",
                             "simulationPaused", "alarmTriggered"})
        bus.on(QLatin1String(type), [&](const DataEvent &event) { events.append(event.type); });
    QStringList scripts;
    // The script runner always fails, to show that a failing script does not keep the scenario
    // from completing.
    SimulationEngine engine(bus, clock, [&](const QString &script) {
        scripts.append(script);
        return Status::failure(QStringLiteral("no sandbox here"));
    });
    // The final 2 is the speed: a step delay of 1000 ms becomes 500 ms. Step c has no delay and so
    // runs in the same clock advance as step b.
    engine.registerScenario({QStringLiteral("s"),
                             QStringLiteral("Start-up"),
                             {{QStringLiteral("a"),
                               1000,
                               QStringLiteral("setTagValue"),
                               {{QStringLiteral("tagId"), QStringLiteral("t")}, {QStringLiteral("value"), 1}}},
                              {QStringLiteral("b"),
                               1000,
                               QStringLiteral("triggerAlarm"),
                               {{QStringLiteral("alarmId"), QStringLiteral("hi")}}},
                              {QStringLiteral("c"),
                               0,
                               QStringLiteral("executeScript"),
                               {{QStringLiteral("script"), QStringLiteral("x()")}}}},
                             false,
                             2});
    // An unknown id is reported as a failure and leaves no event behind, as the next check of the
    // list shows.
    EXPECT_FALSE(engine.start(QStringLiteral("nope")).ok());
    ASSERT_TRUE(engine.start(QStringLiteral("s")).ok());
    clock.advance(499);
    EXPECT_EQ(events, QStringList{QStringLiteral("simulationStarted")});
    clock.advance(1);
    EXPECT_EQ(events.mid(1), (QStringList{QStringLiteral("tagValueChanged"), QStringLiteral("simulationStepChanged")}));
    engine.pause();
    clock.advance(5000);
    // Started, tag change, step change and paused make four; the 5000 ms spent paused add nothing.
    EXPECT_EQ(events.size(), 4);
    engine.resume();
    // The pause came right after step a, so the whole 500 ms before step b was still ahead.
    clock.advance(500);
    EXPECT_EQ(events.mid(4),
              (QStringList{QStringLiteral("alarmTriggered"), QStringLiteral("simulationStepChanged"),
                           QStringLiteral("simulationStepChanged"), QStringLiteral("simulationStopped")}));
    EXPECT_EQ(scripts, QStringList{QStringLiteral("x()")});
    EXPECT_EQ(engine.scenario(QStringLiteral("s"))->status, QLatin1String("completed"));
    EXPECT_FALSE(engine.getStatus().value(QLatin1String("isRunning")).toBool());
}

} // namespace
