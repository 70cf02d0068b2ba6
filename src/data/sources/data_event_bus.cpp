/*
 * Delivers typed events to listeners and can keep a bounded history of them. Both emit methods
 * stamp the event and pass it to dispatch, which records it first and then calls the listeners in
 * order. Listener lists are replaced and never changed in place, so a listener may add or remove
 * others, or emit again, while a dispatch is running.
 */
#include "data/sources/data_event_bus.h"

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/graphics/guarded_call.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>

namespace velmora::data {

QJsonObject TagChange::toJSON() const
{
    QJsonObject json{{QStringLiteral("tagId"), tagId},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("quality"), quality},
                     {QStringLiteral("timestamp"), double(timestamp)}};
    // Only an undefined previous value is left out; a previous value of null is written as null.
    if (!previousValue.isUndefined())
        json.insert(QStringLiteral("previousValue"), previousValue);
    if (!sourceId.isEmpty())
        json.insert(QStringLiteral("sourceId"), sourceId);
    return json;
}

DataEventBus::DataEventBus(Clock &clock, Config config) : m_clock(clock), m_config(config) {}

DataEventBus::~DataEventBus() = default;

DataEventBus::Remover DataEventBus::on(const QString &type, Listener listener, ListenerOptions options)
{
    const quint64 id = m_nextId++;
    // Changes are made on a copy, because a running dispatch may be walking the current list;
    // appending to that one could invalidate its iterators.
    auto list = std::make_shared<EntryList>();
    if (const auto current = m_listeners.value(type))
        *list = *current;
    list->push_back(Entry{id, std::make_shared<const Listener>(std::move(listener)), options.priority, options.once});
    // Only a listener with a priority re-sorts; equal priorities keep their order.
    if (options.priority) {
        // Higher priorities come first and a missing one counts as 0, so 5, none and -1 are called
        // in that order.
        std::stable_sort(list->begin(), list->end(), [](const Entry &a, const Entry &b) {
            return a.priority.value_or(0) > b.priority.value_or(0);
        });
    }
    m_listeners.insert(type, std::move(list));
    // The remover may outlive the bus; the expired token then turns it into a no-op instead of
    // touching a destroyed object.
    return [this, alive = std::weak_ptr<bool>(m_alive), type, id] {
        if (!alive.expired())
            remove(type, id);
    };
}

void DataEventBus::off(const QString &type)
{
    m_listeners.remove(type);
}

void DataEventBus::remove(const QString &type, quint64 id)
{
    const auto current = m_listeners.value(type);
    if (!current)
        return;
    auto list = std::make_shared<EntryList>(*current);
    std::erase_if(*list, [id](const Entry &entry) { return entry.id == id; });
    m_listeners.insert(type, std::move(list));
}

int DataEventBus::listenerCount(const QString &type) const
{
    const auto list = m_listeners.value(type);
    return list ? int(list->size()) : 0;
}

void DataEventBus::emitEvent(const QString &type, const QJsonObject &payload, const QString &sourceId)
{
    dispatch(DataEvent{type, m_clock.nowMs(), payload, std::nullopt, sourceId});
}

void DataEventBus::emitTagChange(TagChange change)
{
    // Copied beforehand because `change` is moved away in the same initialiser that needs its
    // source id.
    const QString sourceId = change.sourceId;
    dispatch(DataEvent{data_events::TAG_VALUE_CHANGED, m_clock.nowMs(), {}, std::move(change), sourceId});
}

void DataEventBus::dispatch(DataEvent event)
{
    if (m_config.maxHistory > 0) {
        // Recorded before delivery and even without listeners, so a listener that reads the
        // history finds the current event there. The id stays empty until getHistory needs it.
        m_history.push_back(HistoryEntry{{}, event});
        while (int(m_history.size()) > m_config.maxHistory)
            m_history.pop_front();
    }
    if (m_config.debugMode)
        qDebug().noquote() << "[EventBus] emit" << event.type << QJsonDocument(event.payload()).toJson();
    // Holding the shared pointer keeps this snapshot alive through the loop. A listener added
    // meanwhile gets the next event, and one removed meanwhile still gets this one.
    const auto list = m_listeners.value(event.type);
    if (!list)
        return;
    for (const Entry &entry : *list) {
        // Removed before the call, so a callback that emits the same type again is not run a
        // second time by the nested dispatch.
        if (entry.once)
            remove(event.type, entry.id);
        callGuarded([&] { (*entry.callback)(event); }, QLatin1StringView("[EventBus]"),
                    QStringLiteral("Error in listener for ") + event.type + u':');
    }
}

QList<DataEventBus::HistoryEntry> DataEventBus::getHistory(const QString &type) const
{
    QList<HistoryEntry> entries;
    for (HistoryEntry &entry : m_history) {
        // Ids are created on the first read and stored in the history itself, so emitting does not
        // pay for them and repeated reads return the same id for an entry.
        if (entry.id.isEmpty())
            entry.id = ids::uuidV4();
        if (type.isEmpty() || entry.event.type == type)
            entries.append(entry);
    }
    return entries;
}

} // namespace velmora::data
