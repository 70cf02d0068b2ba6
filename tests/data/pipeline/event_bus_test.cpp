/*
 * Exercises the event bus through its public calls: listeners are registered by event name, events
 * are emitted, and the order of calls or the kept history is examined. The bus takes a virtual
 * clock, which must outlive it, so each test declares the clock first.
 */
#include "data/sources/data_event_bus.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::data;

namespace {

// Listeners are registered as plain, throwing, high and once, but "high" has priority 10 and runs
// first. The others keep their order of registration. "once" comes after the throwing listener, so
// its entry also shows that the exception stays inside the bus; in the second round it is gone.
TEST(DataEventBusTest, PriorityListenersRunFirstAndOnceListenersRunOnce)
{
    VirtualClock clock;
    DataEventBus bus(clock);
    QStringList order;
    bus.on(QStringLiteral("e"), [&](const DataEvent &) { order.append(QStringLiteral("plain")); });
    bus.on(QStringLiteral("e"), [&](const DataEvent &) { throw std::runtime_error("listener bug"); });
    bus.on(QStringLiteral("e"), [&](const DataEvent &) { order.append(QStringLiteral("high")); }, {10, false});
    bus.on(QStringLiteral("e"), [&](const DataEvent &) { order.append(QStringLiteral("once")); }, {std::nullopt, true});
    bus.emitEvent(QStringLiteral("e"), {{QStringLiteral("x"), 1}}, QStringLiteral("src"));
    bus.emitEvent(QStringLiteral("e"), {});
    EXPECT_EQ(order, (QStringList{QStringLiteral("high"), QStringLiteral("plain"), QStringLiteral("once"),
                                  QStringLiteral("high"), QStringLiteral("plain")}));
}

TEST(DataEventBusTest, KeepsTheLastHundredEventsWithStableIds)
{
    VirtualClock clock;
    DataEventBus bus(clock);
    // Emits i = 0 to 100, one event more than the history holds, so the event with i = 0 drops out
    // and the oldest kept has i = 1.
    for (int i = 0; i < 101; ++i)
        bus.emitEvent(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"), {{QStringLiteral("i"), i}});
    const auto history = bus.getHistory();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first().event.fields.value(QLatin1String("i")).toInt(), 1);
    // A second call must give the same id for the same event, so ids belong to the stored entries
    // and are not made up per query.
    EXPECT_EQ(bus.getHistory().first().id, history.first().id);
    // Of the kept values 1 to 100, fifty are odd.
    EXPECT_EQ(bus.getHistory(QStringLiteral("odd")).size(), 50);
    bus.emitTagChange(
        TagChange{QStringLiteral("t"), 3, QJsonValue::Undefined, QStringLiteral("good"), QStringLiteral("s"), 9});
    const QJsonObject payload = bus.getHistory(QStringLiteral("tagValueChanged")).first().event.payload();
    EXPECT_EQ(payload.value(QLatin1String("value")).toInt(), 3);
    // An undefined previous value is left out of the payload altogether, so a reader has to test
    // for the key.
    EXPECT_FALSE(payload.contains(QLatin1String("previousValue")));
}

// The function returned by on() removes that one listener, so the first event reaches b alone.
// off() then clears the name, and the second event leaves b at 1.
TEST(DataEventBusTest, RemoverTakesOnlyItsListenerAndOffTakesAll)
{
    VirtualClock clock;
    DataEventBus bus(clock);
    int a = 0, b = 0;
    auto removeA = bus.on(QStringLiteral("e"), [&](const DataEvent &) { ++a; });
    bus.on(QStringLiteral("e"), [&](const DataEvent &) { ++b; });
    removeA();
    bus.emitEvent(QStringLiteral("e"), {});
    bus.off(QStringLiteral("e"));
    bus.emitEvent(QStringLiteral("e"), {});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

} // namespace
