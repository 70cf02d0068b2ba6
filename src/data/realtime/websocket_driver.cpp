/*
 * Adapts the shared store to a driver with its own tag list, status and data callbacks. connect()
 * registers a flush listener and asks the store to connect; from then on, published values pass
 * through onPublished(), which filters them by m_tags and hands them to the callbacks. Tag
 * references are taken and released by subscribe() and unsubscribe(), independently of connect()
 * and disconnect(), and the destructor gives back what is left.
 */
#include "data/realtime/websocket_driver.h"

#include "data/realtime/ws_store.h"

namespace velmora::realtime {

WebSocketDriver::WebSocketDriver(WsStore &store) : m_store(&store) {}

WebSocketDriver::~WebSocketDriver()
{
    *m_alive = false;
    if (m_removeFlushListener)
        m_removeFlushListener();
    // The driver's references go with it.
    if (m_store && !m_tags.isEmpty())
        m_store->unsubscribeTags(m_tags);
}

void WebSocketDriver::connect(const QJsonObject &config, std::function<void(const Status &)> settled)
{
    m_status = QStringLiteral("connecting");
    m_error.clear();
    QString projectId = config.value(QLatin1String("projectId")).toString();
    // Without a project in the configuration, the driver joins the one the store is already
    // subscribed to.
    if (projectId.isEmpty() && m_store)
        projectId = m_store->subscribedProjectId();
    if (projectId.isEmpty() || !m_store) {
        m_status = QStringLiteral("error");
        m_error = QStringLiteral("WebSocketDriver: projectId is required");
        if (settled)
            settled(Status::failure(m_error));
        return;
    }
    // The earlier listener goes first; otherwise a second connect() would deliver each published
    // value twice.
    if (m_removeFlushListener)
        m_removeFlushListener();
    m_removeFlushListener = m_store->onFlushed([this](const TagValueMap &published) { onPublished(published); });
    const QString deviceId = config.value(QLatin1String("deviceId")).toString();
    m_store->connect(projectId, [this, alive = std::weak_ptr<bool>(m_alive), deviceId, settled](const Status &) {
        // The weak pointer is tested before any member, since the driver may be gone when the
        // store answers.
        if (alive.expired() || !m_store)
            return;
        // The device is remembered by the store and announced on every connection;
        // the driver's tags are already counted there since subscribe().
        m_store->subscribeDevice(deviceId);
        // The outcome is judged by the store's connection state, not by the status passed to this
        // callback.
        if (!m_store->isConnected()) {
            m_status = QStringLiteral("disconnected");
            if (settled)
                settled(Status::failure(m_store->error()));
            return;
        }
        m_status = QStringLiteral("connected");
        if (settled)
            settled(Status());
    });
}

void WebSocketDriver::disconnect()
{
    // Only delivery to this driver stops: the store's connection and the driver's tag references
    // remain, so a later connect() resumes with the same tags.
    if (m_removeFlushListener)
        m_removeFlushListener();
    m_removeFlushListener = nullptr;
    m_status = QStringLiteral("disconnected");
}

void WebSocketDriver::subscribe(const QStringList &tagIds)
{
    // Only tags new to this driver take a reference, so one driver holds at most one per tag.
    QStringList added;
    for (const QString &id : tagIds) {
        // While "b" is held, {"a", "", "a", "b"} adds only "a".
        if (!id.isEmpty() && !m_tags.contains(id) && !added.contains(id))
            added.append(id);
    }
    m_tags.append(added);
    if (m_store && !added.isEmpty())
        m_store->subscribeTags(added);
}

void WebSocketDriver::unsubscribe(const QStringList &tagIds)
{
    QStringList removed;
    for (const QString &id : tagIds) {
        // A repeated id finds nothing to remove the second time, so its reference is released
        // once.
        if (m_tags.removeAll(id) > 0)
            removed.append(id);
    }
    if (m_store && !removed.isEmpty())
        m_store->unsubscribeTags(removed);
}

WebSocketDriver::CallbackId WebSocketDriver::onData(DataCallback callback)
{
    const CallbackId id = m_nextCallbackId++;
    m_callbacks.emplace(id, std::move(callback));
    return id;
}

void WebSocketDriver::offData(CallbackId id)
{
    m_callbacks.erase(id);
}

void WebSocketDriver::write(const QString &tagId, const QJsonValue &value, std::function<void(const Status &)> done)
{
    // Without a store the failure is reported at once, before write() returns; otherwise the store
    // takes over the completion callback.
    if (!m_store) {
        if (done)
            done(Status::failure(QStringLiteral("Not connected: the write was not sent")));
        return;
    }
    m_store->writeTag(tagId, value, std::move(done));
}

void WebSocketDriver::onPublished(const TagValueMap &published)
{
    if (m_tags.isEmpty() || published.isEmpty())
        return;
    QList<TagValue> values;
    // Values come out in the order the tags were subscribed, limited to those present in this
    // flush.
    for (const QString &id : std::as_const(m_tags)) {
        auto it = published.constFind(id);
        if (it != published.cend())
            values.append(TagValue{id, it->value, it->quality, it->timestamp, QString(SOURCE_ID)});
    }
    if (values.isEmpty())
        return;
    // Iterating over a copy lets a callback call onData() or offData() without disturbing the
    // loop; such changes apply from the next delivery.
    const auto callbacks = m_callbacks;
    for (const auto &[id, callback] : callbacks)
        callback(values);
}

} // namespace velmora::realtime
