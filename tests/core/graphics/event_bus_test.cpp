#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/typed_event_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;

namespace {

TEST(NextGraphicName, Cases)
{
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
        EventSubscription moved = std::move(subscription);
        bus.emitEvent(QStringLiteral("e"));
    }
    bus.emitEvent(QStringLiteral("e"));
    EXPECT_EQ(runs, 2);
}

class TypedBus : public ::testing::Test
{
protected:
    double now = 1000;
    TypedEventBus bus{{}, [this] { return now; }};
};

TEST_F(TypedBus, ThrottleDropsEmissionsInsideTheInterval)
{
    const struct
    {
        const char *name;
        std::vector<double> times;
        int delivered;
    } cases[] = {
        {"graphic-moved", {0, 10, 40}, 2},
        {"canvas-zoomed", {0, 40, 49, 50}, 2},
        {"graphic_moved", {0, 1, 2}, 3}, // underscore name is not in the table
        {"selection-changed", {0, 16, 31}, 2},
    };
    for (const auto &c : cases) {
        bus.clearThrottle();
        for (auto it = DEFAULT_THROTTLE_CONFIG().cbegin(); it != DEFAULT_THROTTLE_CONFIG().cend(); ++it)
            bus.configureThrottle(it.key(), it.value());
        int delivered = 0;
        const EventHandle h = bus.on(QLatin1String(c.name), [&](const QVariant &) { ++delivered; });
        for (double t : c.times) {
            now = 5000 + t;
            bus.emitEvent(QLatin1String(c.name));
        }
        bus.off(QLatin1String(c.name), h);
        EXPECT_EQ(delivered, c.delivered) << c.name;
    }
}

TEST_F(TypedBus, FirstEmissionPassesAtTheClockOrigin)
{
    int delivered = 0;
    bus.on(QStringLiteral("graphic-moved"), [&](const QVariant &) { ++delivered; });
    now = 0;
    bus.emitEvent(QStringLiteral("graphic-moved"));
    now = 5;
    bus.emitEvent(QStringLiteral("graphic-moved"));
    EXPECT_EQ(delivered, 1);
}

TEST_F(TypedBus, ThrottleConfiguration)
{
    TypedEventBus custom({{QStringLiteral("graphic-moved"), 100}, {QStringLiteral("mine"), 5}}, [] { return 0.0; });
    EXPECT_EQ(custom.getThrottleInterval(QStringLiteral("graphic-moved")), 100);
    EXPECT_EQ(custom.getThrottleInterval(QStringLiteral("canvas-zoomed")), 50);
    EXPECT_EQ(custom.getThrottleInterval(QStringLiteral("mine")), 5);

    int delivered = 0;
    bus.on(QStringLiteral("graphic-moved"), [&](const QVariant &) { ++delivered; });
    bus.configureThrottle(QStringLiteral("graphic-moved"), 0);
    EXPECT_EQ(bus.getThrottleInterval(QStringLiteral("graphic-moved")), std::nullopt);
    bus.emitEvent(QStringLiteral("graphic-moved"));
    bus.emitEvent(QStringLiteral("graphic-moved"));
    EXPECT_EQ(delivered, 2);
}

TEST_F(TypedBus, HandlersOnceAndFailures)
{
    QStringList calls;
    const EventHandle permanent = bus.on(QStringLiteral("e"), [&](const QVariant &) { calls << QStringLiteral("p"); });
    bus.on(QStringLiteral("e"), permanent); // kept once
    bus.on(QStringLiteral("e"), [&](const QVariant &) { throw std::runtime_error("boom"); });
    bus.once(QStringLiteral("e"), [&](const QVariant &) {
        calls << QStringLiteral("o");
        throw std::runtime_error("once boom");
    });
    EXPECT_EQ(bus.getListenerCount(QStringLiteral("e")), 3);
    bus.emitEvent(QStringLiteral("e"));
    bus.emitEvent(QStringLiteral("e"));
    EXPECT_EQ(calls, (QStringList{"p", "o", "p"}));
    EXPECT_EQ(bus.getListenerCount(QStringLiteral("e")), 2);
}

TEST_F(TypedBus, ActiveEventsAndClear)
{
    const EventHandle h = bus.on(QStringLiteral("a"), [](const QVariant &) {});
    bus.once(QStringLiteral("b"), [](const QVariant &) {});
    bus.on(QStringLiteral("c"), [](const QVariant &) {});
    EXPECT_EQ(bus.getActiveEvents(), (QStringList{"a", "c"}));
    bus.off(QStringLiteral("a"), h);
    EXPECT_EQ(bus.getActiveEvents(), QStringList{"c"});
    bus.clear(QStringLiteral("c"));
    EXPECT_EQ(bus.getListenerCount(QStringLiteral("c")), 0);
    bus.clear();
    EXPECT_EQ(bus.getListenerCount(QStringLiteral("b")), 0);
}

TEST(EditorEvents, NamesAreUniqueAndFollowTheirFamily)
{
    const QStringList names = Events::all();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString &name : names)
        EXPECT_FALSE(name.contains(QLatin1Char('-'))) << name.toStdString();
    EXPECT_EQ(Events::GRAPHIC_UPDATED, QStringLiteral("graphic_updated"));
    EXPECT_EQ(EditorCommands::SAVE_PAGE, QStringLiteral("save-page"));
}

} // namespace
