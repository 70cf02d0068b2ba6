// The real-time store's handling of what the server sends.
#include "protocol/ws_protocol.h"
#include "data/realtime/ws_store.h"

namespace velmora::realtime {

// ---- received events ---------------------------------------------------------------

void WsStore::onEvent(const QString &event, const QJsonValue &payload)
{
    // A payload that is not a JSON object becomes an empty object, so the branches below see
    // missing fields rather than failing.
    const QJsonObject data = payload.toObject();
    if (event == ws::DATA_UPDATE) {
        onDataUpdate(data, m_clock.nowMs());
    } else if (event == ws::DATA_BATCH) {
        // The clock is read once for the whole batch, so its items share one arrival time however
        // long the loop takes.
        const qint64 now = m_clock.nowMs();
        const QJsonArray items = data.value(QLatin1String("data")).toArray();
        for (const QJsonValue &item : items)
            onDataUpdate(item.toObject(), now);
    } else if (event == ws::DEVICE_STATUS_CHANGE) {
        onDeviceStatus(data);
    } else if (event == ws::ALARM_TRIGGER) {
        m_alarms.trigger(data);
    } else if (event == ws::ALARM_ACKNOWLEDGED) {
        m_alarms.acknowledge(data);
    } else if (event == ws::ALARM_CLEARED) {
        m_alarms.clear(data);
    } else if (event == ws::ALARM_RECOVERED) {
        m_alarms.recover(data);
    } else if (event == ws::SYSTEM_BROADCAST) {
        onBroadcast(data);
    } else if (event == ws::PONG) {
        onPong();
    } else if (event == ws::CONNECTION) {
        // Only an explicit false counts as a failed login; a missing or non-boolean field leaves
        // the error as it is.
        if (data.value(QLatin1String("authenticated")).isBool() && !data.value(QLatin1String("authenticated")).toBool())
            setError(QStringLiteral("system.ws.authFailed"), QStringLiteral("WebSocket authentication failed"));
    } else if (event == ws::CONNECTION_ERROR) {
        QString reason = data.value(QLatin1String("reason")).toString();
        if (reason.isEmpty())
            reason = QStringLiteral("unknown");
        // Assigned on every rejection, so a later one with a different reason clears the flag
        // again.
        m_tokenExpired = reason == ws::TOKEN_EXPIRED_REASON;
        setError(QStringLiteral("system.ws.connectionRejected"), QStringLiteral("Connection rejected: ") + reason);
    }
}

// The short path for tag values, read straight from the bytes without building a QJsonObject. True
// means the event is fully handled; false means nothing was queued, so the same event can still go
// through onEvent without doubling values.
bool WsStore::onRawEvent(QByteArrayView event, QByteArrayView payload)
{
    const bool batch = event == ws::DATA_BATCH;
    if (!batch && event != ws::DATA_UPDATE)
        return false;
    // The buffer is a member that outlives the call, so the previous event's entries must go
    // before the reader fills it.
    m_readBuffer.clear();
    const qint64 now = m_clock.nowMs();
    const bool read = batch ? m_reader.readBatch(payload, now, m_readBuffer)
                            : m_reader.readUpdate(payload, now, m_readBuffer);
    if (!read)
        return false; // unusual shape: the general path decides
    // Queuing starts only after the whole payload was read. Queuing during the read would leave
    // half a batch behind when a later item fails, and the general path would then queue it a
    // second time.
    for (TagEntry &entry : m_readBuffer)
        queuePending(entry);
    return true;
}

void WsStore::onDataUpdate(const QJsonObject &item, qint64 arrivalMs)
{
    // An item that gives no entry is dropped silently, and the rest of its batch carries on.
    if (auto entry = TagEntry::fromJSON(item, arrivalMs))
        queuePending(*entry);
}

void WsStore::onDeviceStatus(const QJsonObject &payload)
{
    const QJsonValue idValue = payload.value(QLatin1String("deviceId"));
    // Ids may arrive as numbers or strings. Going through qint64 keeps all digits: 1234567 becomes
    // "1234567", while formatting the double directly would give "1.23457e+06". Other JSON types
    // give an empty string and are dropped below.
    const QString deviceId = idValue.isDouble() ? QString::number(qint64(idValue.toDouble())) : idValue.toString();
    if (deviceId.isEmpty())
        return;
    DeviceStatus status;
    status.deviceId = deviceId;
    status.fromStatus = payload.value(QLatin1String("fromStatus")).toString();
    status.toStatus = payload.value(QLatin1String("toStatus")).toString();
    status.errorMessage = payload.value(QLatin1String("errorMessage")).toString();
    status.timestamp = readTimestamp(payload.value(QLatin1String("timestamp")), m_clock.nowMs());
    // Replaces the device's earlier status, so the map holds the last one received, not the one
    // with the newest timestamp.
    m_deviceStatuses.insert(deviceId, status);
    emit deviceStatusesChanged();
}

void WsStore::onBroadcast(const QJsonObject &payload)
{
    const QJsonValue message = payload.value(QLatin1String("message"));
    // Only a missing or null message is ignored; an empty string is still stored and announced.
    if (message.isUndefined() || message.isNull())
        return;
    m_systemMessages.push_back(
        SystemMessage{message.toString(), payload.value(QLatin1String("data")),
                      readTimestamp(payload.value(QLatin1String("timestamp")), m_clock.nowMs())});
    while (int(m_systemMessages.size()) > SYSTEM_MESSAGES_KEPT)
        m_systemMessages.pop_front();
    emit systemMessagesChanged();
}

void WsStore::onPong()
{
    // The arrival time on our own clock, not the server's timestamp: a server
    // clock that lags must not make a live connection look dead.
    m_lastPongAt = isoTime(m_clock.nowMs());
    emit lastPongAtChanged();
}

} // namespace velmora::realtime
