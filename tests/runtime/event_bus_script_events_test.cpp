/*
 * Checks that a script bound through the EventBusScriptEvents adapter runs on an editor bus event
 * when its condition holds, and that unbinding takes the listener off the bus.
 */
#include "core/graphics/event_bus.h"
#include "runtime/script/event_bus_script_events.h"
#include "runtime/script/script_engine.h"
#include "script_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(EventBusScriptEvents, BindingsFollowTheEditorBus)
{
    EventBus bus;
    // The adapter and the clock are declared before the engine that uses them, so they outlive it.
    EventBusScriptEvents events(bus);
    VirtualClock clock;
    ScriptEngine engine{fakes::withClock(clock)};
    engine.setEventBus(&events);
    engine.registerScript({QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("return 1;")});
    engine.bindToEvent(QStringLiteral("s"), QStringLiteral("graphic:click"), QStringLiteral("data.id === 'g1'"));

    bus.emitEvent(QStringLiteral("graphic:click"), QVariantMap{{"id", "g2"}});
    bus.emitEvent(QStringLiteral("graphic:click"), QVariantMap{{"id", "g1"}});
    // Both clicks reach the binding, but only the one from g1 meets the condition, so a single run
    // is recorded.
    EXPECT_EQ(engine.getExecutionHistory(QStringLiteral("s")).size(), 1);

    // Unbinding repeats the event and condition given when binding; the count on the bus then
    // falls to zero.
    engine.unbindFromEvent(QStringLiteral("s"), QStringLiteral("graphic:click"), QStringLiteral("data.id === 'g1'"));
    EXPECT_EQ(bus.getEventCount(QStringLiteral("graphic:click")), 0);
}

} // namespace
