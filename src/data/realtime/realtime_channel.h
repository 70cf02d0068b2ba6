#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace velmora::realtime {

// One Socket.IO namespace as its users see it: connect/disconnect events,
// named events with one JSON payload, acknowledgements. The real-time store
// talks only to this, so its tests can drive a fake.
class RealtimeChannel
{
public:
    using AckCallback = std::function<void(const Result<QJsonArray> &)>;
    using AckResponder = std::function<void(const QJsonArray &)>;
    struct Handlers
    {
        std::function<void(const QString &sid)> onConnect;
        std::function<void(const QString &message, const QJsonValue &data)> onConnectError;
        std::function<void(const QString &reason)> onDisconnect;
        // `ack` is empty unless the sender asked for an acknowledgement.
        std::function<void(const QString &event, const QJsonValue &payload, const AckResponder &ack)> onEvent;
    };

    virtual ~RealtimeChannel() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Called at every connection attempt, so a refreshed token is always used.
    virtual void setAuthProvider(std::function<QJsonObject()> provider) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isConnected() const = 0;
    virtual QString id() const = 0;
    // Both refuse (return false) while not connected: nothing is queued here.
    virtual bool emitEvent(const QString &event, const QJsonValue &payload) = 0;
    // The callback runs exactly once: with the server's answer, or with an
    // error on time-out or when the connection drops first.
    virtual bool emitWithAck(const QString &event, const QJsonValue &payload, qint64 timeoutMs,
                             AckCallback callback) = 0;

    // Sees an event's name and JSON payload text before any parsing; returning
    // true means it was handled there (the high-rate value events). Events with
    // an acknowledgement never come here.
    using RawEventFilter = std::function<bool(QByteArrayView event, QByteArrayView payloadJson)>;
    virtual void setRawEventFilter(RawEventFilter filter) { Q_UNUSED(filter); }
};

} // namespace velmora::realtime
