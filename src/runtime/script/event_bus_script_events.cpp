/*
 * Subscribes a handler to the event bus and returns a closure that removes that same subscription
 * by its handle.
 */
#include "runtime/script/event_bus_script_events.h"

#include "core/graphics/event_bus.h"

namespace velmora {

std::function<void()> EventBusScriptEvents::subscribe(const QString &eventFullName,
                                                      std::function<void(const QVariant &)> handler)
{
    EventHandle handle = m_bus.on(eventFullName, std::move(handler));
    EventBus *bus = &m_bus;
    return [bus, eventFullName, handle] { bus->off(eventFullName, handle); };
}

} // namespace velmora
