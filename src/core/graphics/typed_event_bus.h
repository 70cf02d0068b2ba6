#pragma once

#include "core/graphics/event_bus.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Milliseconds of a monotonic clock; injected so throttles are tested in virtual time.
using MonotonicClock = std::function<double()>;

using ThrottleConfig = QHash<QString, double>;

// Publish/subscribe with per-name throttles for drag-rate events: an emission
// that comes sooner than the interval after the last delivered one is dropped.
class TypedEventBus
{
public:
    // The given intervals first, then every default the table doesn't name.
    explicit TypedEventBus(const ThrottleConfig &throttles = {}, MonotonicClock clock = {});
    TypedEventBus(const TypedEventBus &) = delete;
    TypedEventBus &operator=(const TypedEventBus &) = delete;

    void configureThrottle(const QString &event, double intervalMs);
    std::optional<double> getThrottleInterval(const QString &event) const;
    void clearThrottle();

    // Adding the same handle twice keeps one entry.
    void on(const QString &type, const EventHandle &handle);
    EventHandle on(const QString &type, EventCallback callback);
    void off(const QString &type, const EventHandle &handle);
    void once(const QString &type, const EventHandle &handle);
    EventHandle once(const QString &type, EventCallback callback);
    void emitEvent(const QString &type, const QVariant &payload = {});
    void clear();
    void clear(const QString &type);
    int getListenerCount(const QString &type) const;
    QStringList getActiveEvents() const;

private:
    struct Handlers
    {
        std::vector<EventHandle> permanent;
        std::vector<EventHandle> oneTime;
        bool hasPermanentSet = false;
    };

    bool passesThrottle(const QString &type);

    MonotonicClock m_clock;
    ThrottleConfig m_throttles;
    QHash<QString, double> m_lastEmission;
    QHash<QString, Handlers> m_handlers;
    QStringList m_order; // insertion order of names, for getActiveEvents
};

} // namespace velmora
