/*
 * Declares the store through which a window reads live data and sends control writes. Callers use
 * connect() and the subscribe methods, then read the getters when the change signals fire; the
 * signals carry no data except tagValueChanged. Wanted state and announced state are separate
 * fields, so subscriptions may be requested before a connection exists. Time, frames, channel and
 * token come in through Dependencies, which keeps the store free of any fixed source for them.
 */
#pragma once

#include "core/base/result.h"
#include "data/realtime/frame_ticker.h"
#include "data/realtime/pending_tag_updates.h"
#include "data/realtime/realtime_channel.h"
#include "core/base/clock.h"
#include "data/realtime/tag_batch_reader.h"
#include "data/realtime/tag_subscription_counter.h"
#include "protocol/tag_value.h"
#include "data/realtime/ws_alarm_book.h"

#include <QObject>
#include <QSet>
#include <QUrl>

#include <deque>
#include <map>

namespace velmora::realtime {

// One status change of a device, from one state to the next. The store drops these in takeDown(),
// since they describe only what the current connection has reported.
struct DeviceStatus
{
    QString deviceId;
    QString fromStatus;
    QString toStatus;
    QString errorMessage;
    qint64 timestamp = 0;
};

// A broadcast text with its optional data. The list is emptied together with the connection.
struct SystemMessage
{
    QString message;
    QJsonValue data;
    qint64 timestamp = 0;
};

// The address of the real-time channel: the build-time setting when set,
// else the configured server; "" when neither is known.
QString getWsServerUrl(const QString &wsUrlSetting, const QString &configuredServerUrl);

// The real-time store ("ws"), one per window: the connection to the server's
// live channel, tag subscriptions, the latest value per tag published once
// per display frame, device statuses, alarms and broadcasts.
class WsStore final : public QObject
{
    Q_OBJECT
public:
    // Limits what safeEmit() keeps while offline; beyond it the oldest event is lost.
    static constexpr int MAX_OUTBOUND_BUFFER = 100;
    // Well below PONG_TIMEOUT_MS, so two pings, at 25 s and 50 s, go out before silence is taken
    // for a dead connection. Raising it past the timeout would cut healthy connections.
    static constexpr qint64 HEARTBEAT_INTERVAL_MS = 25000;
    static constexpr qint64 PONG_TIMEOUT_MS = 60000;
    // Also sets how late a timeout can be noticed: up to this long after PONG_TIMEOUT_MS has
    // passed.
    static constexpr qint64 PONG_WATCHDOG_INTERVAL_MS = 10000;
    static constexpr int SYSTEM_MESSAGES_KEPT = 50;
    // After this long without an answer the write is reported as not confirmed, although the
    // server may still have carried it out.
    static constexpr qint64 WRITE_ACK_TIMEOUT_MS = 10000;

    using ChannelFactory = std::function<std::unique_ptr<RealtimeChannel>(const QUrl &serverUrl)>;
    using FlushListener = std::function<void(const TagValueMap &published)>;

    // clock, frames and channelFactory are used without a check and must be set. serverUrl, token
    // and refreshToken may be left empty: the address and token then read as "", and an expired
    // token is not refreshed.
    struct Dependencies
    {
        Clock *clock = nullptr;
        FrameTicker *frames = nullptr;
        ChannelFactory channelFactory;
        std::function<QString()> serverUrl; // getWsServerUrl for this window
        std::function<QString()> token;     // the session's current access token, "" when none
        // Refreshes the access token; the callback says whether it worked.
        std::function<void(std::function<void(bool)>)> refreshToken;
        QString pagePath; // auth `source`
        QString pageUrl;  // auth `clientUrl`
    };

    explicit WsStore(Dependencies deps, QObject *parent = nullptr);
    ~WsStore() override;

    // Fields.
    QString connectionStatus() const { return m_status; }
    // Derived from the status text, so setStatus() is the one place that turns sending on or off.
    bool isConnected() const { return m_status == QLatin1String("connected"); }
    QString socketId() const { return m_socketId; }
    const TagValueMap &tagValues() const { return m_tagValues; }
    // Goes up with each flush that published something and with a project switch, so a reader can
    // compare numbers instead of maps.
    quint64 tagFlushVersion() const { return m_flushVersion; }
    // What the current connection has been told, not what is wanted: empty while offline even when
    // tagReferenceCount() is above zero.
    QStringList subscribedTags() const { return m_subscribedTags; }
    QString subscribedProjectId() const { return m_subscribedProjectId; }
    QString targetProjectId() const { return m_targetProjectId; }
    QString error() const { return m_error; }
    QString errorKey() const { return m_errorKey; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    const QMap<QString, DeviceStatus> &deviceStatuses() const { return m_deviceStatuses; }
    const QMap<QString, AlarmEntry> &activeAlarms() const { return m_alarms.alarms(); }
    const std::deque<SystemMessage> &systemMessages() const { return m_systemMessages; }
    QString lastPongAt() const { return m_lastPongAt; }
    int outboundBufferSize() const { return int(m_outbound.size()); }
    int tagReferenceCount(const QString &tagId) const { return m_counter.count(tagId); }

    // Operations.
    void connect(const QString &projectId, std::function<void(const Status &)> settled = {});
    void disconnect();
    // Unlike connect(), this drops an existing channel and builds a new one for the same target
    // project.
    void reconnect();
    void subscribeProject(const QString &projectId);
    void subscribeDevice(const QString &deviceId);
    void subscribeTags(const QStringList &tagIds);
    // Calls must pair with subscribeTags(), because the ids are counted and the server is told
    // only when the last user lets go.
    void unsubscribeTags(const QStringList &tagIds);
    void resubscribeAllTags();
    // Asks the server again for tags already counted here; the counts stay.
    void reannounceTags(const QStringList &tagIds);
    // Drops the tag counts and values when connected, so tag subscriptions have to be made again
    // afterwards.
    void switchProject(const QString &projectId);
    void updateTagValue(const QString &tagId, const QJsonValue &value);
    QJsonValue getTagValue(const QString &tagId) const;
    void safeEmit(const QString &event, const QJsonValue &data);
    // A control write: sent only while connected, never buffered; `done`
    // reports success only when the server acknowledges it.
    void writeTag(const QString &tagId, const QJsonValue &value, std::function<void(const Status &)> done);
    void clearError();
    void startHeartbeat();
    void stopHeartbeat();
    void startPongWatchdog();
    void stopPongWatchdog();
    // The caller must keep the returned function and call it to unregister. While a listener is
    // registered, tagValueChanged stays silent.
    std::function<void()> onFlushed(FlushListener listener);

    // For the data event bus bridge and tests: the publication path's size.
    int pendingCount() const { return int(m_pending.size()); }

signals:
    void connectionStatusChanged();
    void errorChanged();
    void tagValuesChanged();
    void deviceStatusesChanged();
    void activeAlarmsChanged();
    void systemMessagesChanged();
    void lastPongAtChanged();
    // Published entries when no flush listener (driver) is registered.
    void tagValueChanged(const velmora::realtime::TagValue &value);

private:
    static QString isoTime(qint64 ms);
    void setStatus(const QString &status);
    void setError(const QString &key, const QString &text);
    void openChannel();
    // Shared by disconnect(), reconnect() and the pong watchdog; the last two open a new channel
    // straight after it.
    void takeDown(bool markDisconnected);
    QJsonObject authPayload() const;
    // Sends without looking at the status and drops the event when there is no channel, so callers
    // check isConnected() first.
    void sendNow(const QString &event, const QJsonValue &data);

    void onConnected(const QString &sid);
    void onConnectError(const QString &message, const QJsonValue &data);
    void onDisconnected(const QString &reason);
    void onEvent(const QString &event, const QJsonValue &payload);
    void onDataUpdate(const QJsonObject &item, qint64 arrivalMs);
    bool onRawEvent(QByteArrayView event, QByteArrayView payload);
    void onDeviceStatus(const QJsonObject &payload);
    void onBroadcast(const QJsonObject &payload);
    void onPong();
    void refreshTokenThenReconnect();
    void markAllDisconnected();

    void queuePending(TagEntry &entry);
    void scheduleFlush();
    void flush();
    void checkPong();

    Dependencies m_deps;
    // Bound to the clock in m_deps, so it has to be declared after it; members are initialized in
    // this order.
    Clock &m_clock;
    std::unique_ptr<RealtimeChannel> m_channel;

    QString m_status = QStringLiteral("disconnected");
    QString m_socketId;
    // Replaced as a whole on each publication. Copies held by readers share data until then and
    // keep their old content.
    TagValueMap m_tagValues;
    quint64 m_flushVersion = 0;
    QStringList m_subscribedTags;
    QString m_subscribedProjectId;
    // Outlives the connection, unlike m_subscribedProjectId, and is what onConnected() subscribes.
    QString m_targetProjectId;
    QSet<QString> m_targetDevices;
    QString m_error;
    QString m_errorKey;
    int m_reconnectAttempts = 0;
    QMap<QString, DeviceStatus> m_deviceStatuses;
    WsAlarmBook m_alarms;
    std::deque<SystemMessage> m_systemMessages;
    // Kept as ISO text for display and parsed back by checkPong(), so both sides must use the same
    // format with milliseconds.
    QString m_lastPongAt;
    std::deque<std::pair<QString, QJsonValue>> m_outbound;

    TagSubscriptionCounter m_counter;
    PendingTagUpdates m_pending;
    TagBatchReader m_reader;
    std::vector<TagEntry> m_readBuffer;
    // Zero means no frame is requested; scheduleFlush() relies on this to request only one.
    Clock::TimerId m_frameRequest = 0;
    // Ordered by id, so listeners are called in the order they registered.
    std::map<quint64, FlushListener> m_flushListeners;
    quint64 m_nextListenerId = 1;

    // Callers of connect() awaiting the first outcome. Each is called once, on success, failure or
    // teardown, and then removed.
    std::vector<std::function<void(const Status &)>> m_connectWaiters;
    // Decides in onDisconnected() whether a close by the server leads to a token refresh and a new
    // connection; a successful connect resets it.
    bool m_tokenExpired = false;
    // True from the start of a refresh until its callback, so that only one runs at a time.
    bool m_refreshingToken = false;
    SingleTimer m_heartbeat;
    SingleTimer m_watchdog;
};

} // namespace velmora::realtime

// Has to stand outside the namespace. Together with qRegisterMetaType in the constructor it lets
// tagValueChanged pass through queued connections.
Q_DECLARE_METATYPE(velmora::realtime::TagValue)
