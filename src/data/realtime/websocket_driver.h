#pragma once

#include "core/base/result.h"
#include "protocol/tag_value.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>

namespace velmora::realtime {

class WsStore;

// Feeds the data layer from the window's real-time store: registered for the
// driver kinds "tag" and "websocket".
class WebSocketDriver
{
public:
    using DataCallback = std::function<void(const QList<TagValue> &)>;
    using CallbackId = quint64;
    static constexpr QLatin1StringView SOURCE_ID{"websocket"};

    explicit WebSocketDriver(WsStore &store);
    ~WebSocketDriver();
    WebSocketDriver(const WebSocketDriver &) = delete;
    WebSocketDriver &operator=(const WebSocketDriver &) = delete;

    QString getStatus() const { return m_status; }
    QString error() const { return m_error; }
    // config: projectId (else the store's announced project), optional deviceId.
    void connect(const QJsonObject &config, std::function<void(const Status &)> settled = {});
    void disconnect();
    void subscribe(const QStringList &tagIds);
    void unsubscribe(const QStringList &tagIds);
    CallbackId onData(DataCallback callback);
    void offData(CallbackId id);
    // A control write; success only once the server has confirmed it.
    void write(const QString &tagId, const QJsonValue &value, std::function<void(const Status &)> done = {});
    QStringList getAvailableTags() const { return {}; }
    QStringList tags() const { return m_tags; }

private:
    void onPublished(const TagValueMap &published);

    QPointer<WsStore> m_store;
    QString m_status = QStringLiteral("disconnected");
    QString m_error;
    QStringList m_tags;
    std::function<void()> m_removeFlushListener;
    std::map<CallbackId, DataCallback> m_callbacks;
    CallbackId m_nextCallbackId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::realtime
