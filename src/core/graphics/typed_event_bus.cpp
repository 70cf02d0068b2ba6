/*
 * Delivers named events to subscribed handlers and drops emissions that follow too closely on the
 * last accepted one. emitEvent asks passesThrottle first, then calls the permanent handlers and
 * after them the one-time ones. m_handlers and m_order must change together: a name enters both on
 * its first subscription and leaves both through clear, while off leaves the name in place.
 * Throttle settings and time stamps are kept separately and survive clear.
 */
#include "core/graphics/typed_event_bus.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/guarded_call.h"
#include "core/graphics/log_prefix.h"

#include <QElapsedTimer>

#include <algorithm>

namespace velmora {

static double systemMonotonicMs()
{
    // Started on the first call and shared by all buses that use the default clock. The origin is
    // arbitrary, which is fine because only differences between readings are used.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e6;
}

TypedEventBus::TypedEventBus(const ThrottleConfig &throttles, MonotonicClock clock) :
    m_clock(clock ? std::move(clock) : MonotonicClock(systemMonotonicMs)),
    m_throttles(throttles)
{
    const ThrottleConfig &defaults = DEFAULT_THROTTLE_CONFIG();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        // A caller can switch a default off by passing 0 for its name: the key is present, so the
        // default is not added, and passesThrottle lets intervals of 0 or less through.
        if (!m_throttles.contains(it.key()))
            m_throttles.insert(it.key(), it.value());
    }
}

void TypedEventBus::configureThrottle(const QString &event, double intervalMs)
{
    // The time stamp of the name is kept, so a throttle set again later still measures from the
    // last stamped emission.
    if (intervalMs <= 0)
        m_throttles.remove(event);
    else
        m_throttles.insert(event, intervalMs);
}

std::optional<double> TypedEventBus::getThrottleInterval(const QString &event) const
{
    const auto it = m_throttles.constFind(event);
    if (it == m_throttles.constEnd())
        return std::nullopt;
    return *it;
}

void TypedEventBus::clearThrottle()
{
    // The defaults go too; they are added in the constructor and nowhere else.
    m_throttles.clear();
    m_lastEmission.clear();
}

static bool containsHandle(const std::vector<EventHandle> &list, const EventHandle &handle)
{
    return std::find(list.begin(), list.end(), handle) != list.end();
}

static void removeHandle(std::vector<EventHandle> &list, const EventHandle &handle)
{
    list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

void TypedEventBus::on(const QString &type, const EventHandle &handle)
{
    if (!handle)
        return;
    if (!m_handlers.contains(type))
        m_order.append(type);
    Handlers &handlers = m_handlers[type];
    // Stays true even after off has emptied the list. getActiveEvents relies on it.
    handlers.hasPermanentSet = true;
    if (!containsHandle(handlers.permanent, handle))
        handlers.permanent.push_back(handle);
}

EventHandle TypedEventBus::on(const QString &type, EventCallback callback)
{
    EventHandle handle = EventBus::makeHandle(std::move(callback));
    on(type, handle);
    return handle;
}

void TypedEventBus::off(const QString &type, const EventHandle &handle)
{
    const auto it = m_handlers.find(type);
    if (it == m_handlers.end())
        return;
    // The handle is removed from both lists, whichever call added it. The emptied entry stays, so
    // the name keeps its place in m_order if it is subscribed again.
    removeHandle(it->permanent, handle);
    removeHandle(it->oneTime, handle);
}

void TypedEventBus::once(const QString &type, const EventHandle &handle)
{
    if (!handle)
        return;
    if (!m_handlers.contains(type))
        m_order.append(type);
    // hasPermanentSet is not touched, so a name that was subscribed through once alone is counted
    // by getListenerCount but not listed by getActiveEvents.
    Handlers &handlers = m_handlers[type];
    if (!containsHandle(handlers.oneTime, handle))
        handlers.oneTime.push_back(handle);
}

EventHandle TypedEventBus::once(const QString &type, EventCallback callback)
{
    EventHandle handle = EventBus::makeHandle(std::move(callback));
    once(type, handle);
    return handle;
}

bool TypedEventBus::passesThrottle(const QString &type)
{
    const auto interval = m_throttles.constFind(type);
    if (interval == m_throttles.constEnd() || *interval <= 0)
        return true;
    const double now = m_clock();
    // The first emission of a name always passes, whatever the clock's origin.
    const auto last = m_lastEmission.constFind(type);
    // With an interval of 16 and a stamp at 100, an emission at 110 is dropped and one at 116
    // passes. Dropped emissions do not move the stamp, so a steady stream still gets through at
    // about the interval.
    if (last != m_lastEmission.constEnd() && now - *last < *interval)
        return false;
    m_lastEmission.insert(type, now);
    return true;
}

void TypedEventBus::emitEvent(const QString &type, const QVariant &payload)
{
    // Checked before the handlers are looked up, so an emission nobody listens to still starts the
    // interval.
    if (!passesThrottle(type))
        return;
    const auto it = m_handlers.find(type);
    if (it == m_handlers.end())
        return;
    // A copy, because a handler may call on, off or clear while the loop runs. A handler removed
    // during the emission is therefore still called this time, and one added waits for the next.
    const std::vector<EventHandle> permanent = it->permanent;
    // One-time handlers are taken out before they run: they never run twice, even when they fail.
    const std::vector<EventHandle> oneTime = std::exchange(it->oneTime, {});
    const QString what = QLatin1String("Error in event callback for ") + type + QLatin1Char(':');
    for (const EventHandle &handle : permanent)
        callGuarded([&] { (*handle)(payload); }, log_prefix::EventBus, what);
    const QString onceWhat = QLatin1String("Error in once event callback for ") + type + QLatin1Char(':');
    for (const EventHandle &handle : oneTime)
        callGuarded([&] { (*handle)(payload); }, log_prefix::EventBus, onceWhat);
}

void TypedEventBus::clear()
{
    m_handlers.clear();
    m_order.clear();
}

void TypedEventBus::clear(const QString &type)
{
    m_handlers.remove(type);
    m_order.removeAll(type);
}

int TypedEventBus::getListenerCount(const QString &type) const
{
    const auto it = m_handlers.constFind(type);
    // A handle that sits in both lists counts twice, just as it is called twice.
    return it == m_handlers.constEnd() ? 0 : int(it->permanent.size() + it->oneTime.size());
}

QStringList TypedEventBus::getActiveEvents() const
{
    QStringList active;
    for (const QString &type : m_order) {
        const Handlers &h = m_handlers[type];
        // Names come out in the order of their first subscription, which the hash itself would not
        // keep.
        if (h.hasPermanentSet && (!h.permanent.empty() || !h.oneTime.empty()))
            active.append(type);
    }
    return active;
}

} // namespace velmora
