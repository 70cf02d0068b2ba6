#pragma once

#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/realtime/alarm_rules.h"
#include "scada-server/realtime/socketio_server.h"
#include "scada-server/realtime/tag_simulator.h"

#include <QSet>

namespace velmora::server::realtime {

// The live channel's behaviour on the default namespace: token check at the
// handshake, project/tag/device subscriptions, simulated values pushed to
// subscribers, control writes with a permission check and an answer, device
// status changes, limit alarms, broadcasts and the heartbeat answer.
class RealtimeService
{
public:
    static constexpr qint64 DEFAULT_TICK_MS = 100;
    static constexpr qint64 TOKEN_RECHECK_MS = 30000;
    static constexpr int MAX_TAGS_PER_REQUEST = 10000;
    static inline const QString WRITE_PERMISSION = QStringLiteral("datatag:write");

    struct Options
    {
        qint64 tickMs = DEFAULT_TICK_MS;
        qint64 tokenRecheckMs = TOKEN_RECHECK_MS;
        // Subscriptions one client may hold; further ones are refused.
        int maxTagsPerClient = 20000;
        int maxDevicesPerClient = 1000;
    };

    RealtimeService(SocketIoServer &io, const AccessVerifier &verifier, velmora::Clock &clock, Options options);
    ~RealtimeService();

    // {"devices": [...], "alarmRules": [...]}
    Status loadConfig(const QJsonObject &config);
    void start();
    void stop();

    TagSimulator &simulator() { return m_simulator; }
    const TagSimulator &simulator() const { return m_simulator; }

    void broadcast(const QString &message, const QJsonValue &data = {});
    bool setDeviceStatus(const QString &deviceId, const QString &status, const QString &errorMessage = {});
    Status acknowledgeAlarm(const QString &alarmId, const QString &by);
    Status clearAlarm(const QString &alarmId, const QString &by);
    // One simulation step; start() runs it on the tick timer.
    void tick();

    int clientCount() const { return int(m_clients.size()); }
    struct ClientSummary
    {
        QString socketId;
        qint64 userId = 0;
        QString username;
        QString projectId;
        int tags = 0;
        int devices = 0;
    };
    // Every admitted live client with the number of tags and devices it subscribes to;
    // a client that leaves a running page must be seen to release its tags.
    QList<ClientSummary> clients() const;
    QList<QJsonObject> activeAlarms() const { return m_alarms.allActiveAlarms(); }
    // A value as clients receive it: {tagId, tagName, deviceId, value, displayValue, quality, timestamp}.
    static QJsonObject toItem(const SimSample &sample);

private:
    struct Client
    {
        AccessIdentity identity;
        QString token;
        QString projectId;
        QSet<QString> tags;
        QSet<QString> devices;
    };

    Status admit(const QString &socket, const QJsonObject &auth);
    void onEvent(const QString &socket, const QString &event, const QJsonValue &payload,
                 const SocketIoServer::AckResponder &ack);
    void onWrite(const QString &socket, Client &client, const QJsonObject &payload,
                 const SocketIoServer::AckResponder &ack);
    bool tokenStillValid(const QString &socket, Client &client);
    void recheckTokens();
    void scheduleTick();
    void pushSamples(const QList<SimSample> &samples);
    void sendToProject(const QString &projectId, const QString &event, const QJsonObject &payload);

    SocketIoServer &m_io;
    const AccessVerifier &m_verifier;
    velmora::Clock &m_clock;
    Options m_options;
    TagSimulator m_simulator;
    AlarmRuleEngine m_alarms;
    std::map<QString, Client> m_clients;
    QHash<QString, Client> m_admitted; // between admission and the connect callback
    velmora::SingleTimer m_tickTimer;
    velmora::SingleTimer m_recheckTimer;
};

} // namespace velmora::server::realtime
