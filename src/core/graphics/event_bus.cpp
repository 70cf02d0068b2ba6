/*
 * Delivers named events to the callbacks registered under them, in registration order, and ties a
 * registration's life to an owner object. Callbacks are told apart by the address of their shared
 * handle, and an event with no handles left has no entry in the table. Emission walks its own copy
 * of the list, and a subscription object undoes its registration through the same `off` that other
 * callers use.
 */
#include "core/graphics/event_bus.h"

#include "core/graphics/guarded_call.h"
#include "core/graphics/log_prefix.h"

#include <algorithm>

namespace velmora {

EventHandle EventBus::makeHandle(EventCallback callback)
{
    return std::make_shared<const EventCallback>(std::move(callback));
}

void EventBus::on(const QString &event, const EventHandle &handle)
{
    if (handle)
        m_listeners[event].push_back(handle);
}

EventHandle EventBus::on(const QString &event, EventCallback callback)
{
    EventHandle handle = makeHandle(std::move(callback));
    on(event, handle);
    return handle;
}

void EventBus::off(const QString &event, const EventHandle &handle)
{
    auto it = m_listeners.find(event);
    if (it == m_listeners.end())
        return;
    // A new list, so an emission walking the old one is not disturbed.
    std::vector<EventHandle> kept;
    kept.reserve(it->size());
    // Compares handle addresses, not callables: two handles made from the same lambda are separate
    // registrations.
    std::copy_if(it->begin(), it->end(), std::back_inserter(kept), [&](const EventHandle &h) { return h != handle; });
    if (kept.empty())
        m_listeners.erase(it);
    else
        *it = std::move(kept);
}

EventHandle EventBus::once(const QString &event, EventCallback callback)
{
    // A weak link to its own handle: the wrapper must not keep itself alive.
    auto self = std::make_shared<std::weak_ptr<const EventCallback>>();
    EventHandle wrapper = makeHandle([this, event, callback = std::move(callback), self](const QVariant &payload) {
        // Removed before the call, so a failing callback doesn't run again.
        if (const EventHandle own = self->lock())
            off(event, own);
        callback(payload);
    });
    *self = wrapper;
    on(event, wrapper);
    return wrapper;
}

void EventBus::emitEvent(const QString &event, const QVariant &payload)
{
    const auto it = m_listeners.constFind(event);
    if (it == m_listeners.constEnd())
        return;
    // The copied handles keep the callback objects alive and the loop's list fixed while callbacks
    // change the table; a callback added meanwhile first runs at the next emission.
    const std::vector<EventHandle> snapshot = *it;
    const QString what = QLatin1String("Error in event callback for ") + event + QLatin1Char(':');
    for (const EventHandle &handle : snapshot)
        callGuarded([&] { (*handle)(payload); }, log_prefix::EventBus, what);
}

void EventBus::clear()
{
    m_listeners.clear();
}

int EventBus::getEventCount(const QString &event) const
{
    const auto it = m_listeners.constFind(event);
    return it == m_listeners.constEnd() ? 0 : int(it->size());
}

// Members initialise in declaration order, so m_event is filled before the m_handle initialiser
// reads it. The bus is held by raw pointer and must outlive the subscription.
EventSubscription::EventSubscription(EventBus &bus, QString event, EventCallback callback) :
    m_bus(&bus),
    m_event(std::move(event)),
    m_handle(bus.on(m_event, std::move(callback)))
{
}

EventSubscription::~EventSubscription()
{
    reset();
}

// Clearing the source's bus pointer makes its destructor do nothing, so the registration is
// removed by the new owner alone.
EventSubscription::EventSubscription(EventSubscription &&other) noexcept :
    m_bus(std::exchange(other.m_bus, nullptr)),
    m_event(std::move(other.m_event)),
    m_handle(std::move(other.m_handle))
{
}

EventSubscription &EventSubscription::operator=(EventSubscription &&other) noexcept
{
    // Without this test, self-assignment would unsubscribe the very handle it is meant to keep.
    if (this != &other) {
        reset();
        m_bus = std::exchange(other.m_bus, nullptr);
        m_event = std::move(other.m_event);
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

void EventSubscription::reset()
{
    if (m_bus && m_handle)
        m_bus->off(m_event, m_handle);
    m_bus = nullptr;
    m_handle.reset();
}

} // namespace velmora
