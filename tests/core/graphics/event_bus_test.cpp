/*
 * Checks how new graphics are named and how the event bus treats its listeners. Naming is tested
 * both for single calls and for a namer that keeps its own tally over many. On the bus, on() gives
 * back a handle that off() takes to unsubscribe, and emitEvent() runs the listeners registered
 * when it began. Failures inside a listener stay there, and a subscription object ties a listener
 * to a scope.
 */
#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;

namespace {

TEST(NextGraphicName, Cases)
{
    // The next number is one above the highest in use, and a bare "Button" counts as 0. Leading
    // zeros are read as a number, so "Button_02" leads to 3. Suffixes that are not plain digits,
    // or too large to hold, are ignored, as are names that differ in case.
    const struct
    {
        const char *type;
        QStringList existing;
        const char *expected;
    } cases[] = {
        {"button", {}, "Button_0"},
        {"button", {"Button"}, "Button_1"},
        {"button", {"Button_0", "Button_5"}, "Button_6"},
        {"button", {"Button_02"}, "Button_3"},
        {"button", {"button_7", "Button_x", "Button_", "Button_1a"}, "Button_0"},
        {"tag-value", {"Tag-value_3"}, "Tag-value_4"},
        {"a.b", {"AxB_4", "A.b_1"}, "A.b_2"}, // the base is matched literally
        {"button", {"", "Button_99999999999999999999999"}, "Button_0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getNextGraphicName(QLatin1String(c.type), c.existing), QLatin1String(c.expected)) << c.expected;

    // Naming many at once gives what naming them one by one gives.
    QStringList oneByOne{QStringLiteral("Button_2"), QStringLiteral("Rect"), QStringLiteral("Label_x")};
    // The namer must remember the names it hands out: from Button_2 the three button requests give
    // 3, 4 and 5, while Rect gives 1 then 2.
    GraphicNamer namer(oneByOne);
    for (const char *type : {"button", "rect", "button", "label", "rect", "button"}) {
        const QString expected = getNextGraphicName(QLatin1String(type), oneByOne);
        oneByOne << expected;
        EXPECT_EQ(namer.next(QLatin1String(type)), expected) << type;
    }
}

TEST(PlainEventBus, SameCallbackTwiceRunsTwiceAndOneOffRemovesBoth)
{
    EventBus bus;
    int runs = 0;
    const EventHandle handle = EventBus::makeHandle([&](const QVariant &) { ++runs; });
    bus.on(QStringLiteral("x"), handle);
    bus.on(QStringLiteral("x"), handle);
    bus.emitEvent(QStringLiteral("x"));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(bus.getEventCount(QStringLiteral("x")), 2);
    bus.off(QStringLiteral("x"), handle);
    bus.emitEvent(QStringLiteral("x"));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(bus.getEventCount(QStringLiteral("x")), 0);
    bus.emitEvent(QStringLiteral("nobody-listens"));
}

TEST(PlainEventBus, EmissionWalksTheListAsItWasWhenItBegan)
{
    EventBus bus;
    QStringList calls;
    EventHandle second;
    bus.on(QStringLiteral("e"), [&](const QVariant &) {
        calls << QStringLiteral("first");
        bus.off(QStringLiteral("e"), second); // removed now, still runs in this emission
        bus.on(QStringLiteral("e"), [&](const QVariant &) { calls << QStringLiteral("late"); });
    });
    // Assigned after the first listener is added, but captured by reference, so the handle is set
    // by the time the emission runs that listener.
    second = bus.on(QStringLiteral("e"), [&](const QVariant &) { calls << QStringLiteral("second"); });
    bus.emitEvent(QStringLiteral("e"));
    EXPECT_EQ(calls, (QStringList{"first", "second"}));
}

TEST(PlainEventBus, FailingListenerDoesNotStopOthers)
{
    EventBus bus;
    QVariantList seen;
    bus.on(QStringLiteral("e"), [](const QVariant &) { throw std::runtime_error("boom"); });
    bus.on(QStringLiteral("e"), [&](const QVariant &payload) { seen << payload; });
    bus.emitEvent(QStringLiteral("e"), 7);
    EXPECT_EQ(seen, QVariantList{7});
}

TEST(PlainEventBus, OnceRunsOnceEvenWhenItFails)
{
    EventBus bus;
    int runs = 0;
    bus.once(QStringLiteral("e"), [&](const QVariant &) {
        ++runs;
        throw std::runtime_error("boom");
    });
    bus.emitEvent(QStringLiteral("e"));
    bus.emitEvent(QStringLiteral("e"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(bus.getEventCount(QStringLiteral("e")), 0);
}

TEST(PlainEventBus, SubscriptionEndsWithItsOwner)
{
    EventBus bus;
    int runs = 0;
    {
        EventSubscription subscription(bus, QStringLiteral("e"), [&](const QVariant &) { ++runs; });
        bus.emitEvent(QStringLiteral("e"));
        // Moving hands over the one registration without adding another or ending it, so each
        // emission inside the block counts once and the one after it counts nothing.
        EventSubscription moved = std::move(subscription);
        bus.emitEvent(QStringLiteral("e"));
    }
    bus.emitEvent(QStringLiteral("e"));
    EXPECT_EQ(runs, 2);
}

TEST(EditorEvents, NamesAreUniqueAndFollowTheirFamily)
{
    const QStringList names = Events::all();
    // Putting the names in a set drops duplicates, so equal sizes mean that no two events share a
    // name.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString &name : names)
        EXPECT_FALSE(name.contains(QLatin1Char('-'))) << name.toStdString();
    EXPECT_EQ(Events::GRAPHIC_UPDATED, QStringLiteral("graphic_updated"));
    EXPECT_EQ(EditorCommands::SAVE_PAGE, QStringLiteral("save-page"));
}

} // namespace
