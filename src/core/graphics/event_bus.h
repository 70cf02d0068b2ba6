#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

using EventCallback = std::function<void(const QVariant &payload)>;
// Registered callbacks are identified by handle, so the same callback can be
// registered twice and removed with one `off`.
using EventHandle = std::shared_ptr<const EventCallback>;

// The editor's plain publish/subscribe channel. One per window (WindowContext
// owns it); emission is synchronous and each callback runs in its own guard.
class EventBus
{
public:
    EventBus() = default;
    EventBus(const EventBus &) = delete;
    EventBus &operator=(const EventBus &) = delete;

    static EventHandle makeHandle(EventCallback callback);

    void on(const QString &event, const EventHandle &handle);
    EventHandle on(const QString &event, EventCallback callback);
    // Removes every occurrence of the handle from the event's list.
    void off(const QString &event, const EventHandle &handle);
    // Runs once on the next emission, then removes itself even when it fails.
    EventHandle once(const QString &event, EventCallback callback);
    // `emit` in the published API; renamed because Qt defines emit as a macro.
    void emitEvent(const QString &event, const QVariant &payload = {});
    void clear();
    int getEventCount(const QString &event) const;

private:
    QHash<QString, std::vector<EventHandle>> m_listeners;
};

// Keeps one subscription alive for as long as its owner (a view or tool); the
// destructor unsubscribes, so a destroyed view is never called.
class EventSubscription
{
public:
    EventSubscription() = default;
    EventSubscription(EventBus &bus, QString event, EventCallback callback);
    ~EventSubscription();
    EventSubscription(EventSubscription &&other) noexcept;
    EventSubscription &operator=(EventSubscription &&other) noexcept;
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;

    void reset();

private:
    EventBus *m_bus = nullptr;
    QString m_event;
    EventHandle m_handle;
};

} // namespace velmora
