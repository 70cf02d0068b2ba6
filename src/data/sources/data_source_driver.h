#pragma once

#include "core/base/result.h"
#include "protocol/tag_value.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>

namespace velmora::data {

using realtime::TagValue;
using TagValues = QList<TagValue>;

class DataEventBus;

// What every data source driver offers the data source manager. Connecting
// and writing settle through a callback: they may wait for the network.
class IDataSourceDriver
{
public:
    using DataCallback = std::function<void(const TagValues &)>;
    using CallbackId = quint64;
    using Settled = std::function<void(const Status &)>;

    virtual ~IDataSourceDriver() = default;

    virtual void connect(const QJsonObject &config, Settled settled) = 0;
    virtual void disconnect() = 0;
    virtual void subscribe(const QStringList &tagIds) = 0;
    virtual void unsubscribe(const QStringList &tagIds) = 0;
    virtual CallbackId onData(DataCallback callback) = 0;
    virtual void offData(CallbackId id) = 0;
    // "disconnected", "connecting", "connected" or "error".
    virtual QString getStatus() const = 0;
    // Why the last connect or poll failed; empty after a success.
    virtual QString lastError() const = 0;
    virtual void write(const QString &tagId, const QJsonValue &value, Settled done) = 0;
    virtual QStringList getAvailableTags() const { return {}; }
    // Drivers that follow other tags (expressions) listen on the data event bus.
    virtual void setEventBus(DataEventBus *) {}
};

namespace driver_status {
inline const QString DISCONNECTED = QStringLiteral("disconnected");
inline const QString CONNECTING = QStringLiteral("connecting");
inline const QString CONNECTED = QStringLiteral("connected");
inline const QString ERROR = QStringLiteral("error");
} // namespace driver_status

namespace quality {
inline const QString GOOD = QStringLiteral("good");
inline const QString UNCERTAIN = QStringLiteral("uncertain");
inline const QString BAD = QStringLiteral("bad");
inline const QString STALE = QStringLiteral("stale");
inline const QString DISCONNECTED = QStringLiteral("disconnected");
} // namespace quality

} // namespace velmora::data
