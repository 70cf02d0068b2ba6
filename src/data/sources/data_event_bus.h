#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
class Clock;
}

namespace velmora::data {

namespace data_events {
inline const QString TAG_VALUE_CHANGED = QStringLiteral("tagValueChanged");
inline const QString SOURCE_CONNECTED = QStringLiteral("sourceConnected");
inline const QString SOURCE_ERROR = QStringLiteral("sourceError");
inline const QString SOURCE_DISCONNECTED = QStringLiteral("sourceDisconnected");
inline const QString MANAGER_READY = QStringLiteral("dataSourceManagerReady");
inline const QString MANAGER_DESTROYED = QStringLiteral("dataSourceManagerDestroyed");
} // namespace data_events

// One changed tag: the payload of "tagValueChanged". `previousValue` is
// undefined for a tag seen the first time (and for values the real-time
// store announces itself).
struct TagChange
{
    QString tagId;
    QJsonValue value;
    QJsonValue previousValue{QJsonValue::Undefined};
    QString quality;
    QString sourceId;
    qint64 timestamp = 0;

    QJsonObject toJSON() const;
};

// An event as listeners receive it. Tag changes travel typed (`change`), so
// the hot path builds no JSON; payload() gives the record form either way.
struct DataEvent
{
    QString type;
    qint64 timestamp = 0;
    QJsonObject fields;
    std::optional<TagChange> change;
    QString sourceId;

    QJsonObject payload() const { return change ? change->toJSON() : fields; }
};

struct DataEventBusConfig
{
    int maxHistory = 100;
    bool debugMode = false;
};

struct DataListenerOptions
{
    std::optional<int> priority; // sorts the type's listeners, highest first
    bool once = false;
};

// The data layer's event bus, apart from the editor's: priorities, one-shot
// listeners and the last events for inspection.
class DataEventBus
{
public:
    using Config = DataEventBusConfig;
    using ListenerOptions = DataListenerOptions;
    struct HistoryEntry
    {
        QString id; // version-4 UUID
        DataEvent event;
    };
    using Listener = std::function<void(const DataEvent &)>;
    using Remover = std::function<void()>;

    explicit DataEventBus(Clock &clock, Config config = {});
    ~DataEventBus();
    DataEventBus(const DataEventBus &) = delete;
    DataEventBus &operator=(const DataEventBus &) = delete;

    // The returned function removes this listener (and does nothing once the bus is gone).
    Remover on(const QString &type, Listener listener, ListenerOptions options = {});
    // Removes every listener of the type.
    void off(const QString &type);

    void emitEvent(const QString &type, const QJsonObject &payload, const QString &sourceId = {});
    void emitTagChange(TagChange change);

    QList<HistoryEntry> getHistory(const QString &type = {}) const;
    void clearHistory() { m_history.clear(); }
    int listenerCount(const QString &type) const;

private:
    struct Entry
    {
        quint64 id;
        std::shared_ptr<const Listener> callback;
        std::optional<int> priority;
        bool once;
    };
    using EntryList = std::vector<Entry>;

    void dispatch(DataEvent event);
    void remove(const QString &type, quint64 id);

    Clock &m_clock;
    Config m_config;
    // Copied on write, so an emit walks a snapshot without copying it.
    QHash<QString, std::shared_ptr<const EntryList>> m_listeners;
    // Ids are made when the history is first read: emitting stays cheap.
    mutable std::deque<HistoryEntry> m_history;
    quint64 m_nextId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::data
