/*
 * Serves live tag values, alarms and device status to Socket.IO clients. A token is verified in
 * admit, the connect callback turns the admitted entry into a client, and onEvent then changes
 * what that client is subscribed to. A repeating tick advances the simulator and hands the samples
 * to pushSamples; a tag write ends there too, so both reach alarms and subscribers the same way. A
 * second timer verifies the clients' tokens again and disconnects those that fail.
 */
#include "scada-server/realtime/realtime_service.h"

#include "protocol/tag_value.h"
#include "protocol/ws_protocol.h"

namespace velmora::server::realtime {

namespace ws = velmora::realtime::ws;

namespace {

// Compared with the verifier's error text to tell expiry from other failures. If the two wordings
// differ, an expired token is reported as plain "unauthorized".
const QString EXPIRED_TEXT = QStringLiteral("Access token expired");

// Reads ids given as strings or numbers; a number loses its fraction, so 7.9 becomes "7". Empty
// strings and other types are skipped without counting towards the cap, and a value that is not an
// array gives an empty list.
QStringList stringIds(const QJsonValue &value, int cap)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (out.size() >= cap)
            break;
        if (v.isString() && !v.toString().isEmpty())
            out.append(v.toString());
        else if (v.isDouble())
            out.append(QString::number(qint64(v.toDouble())));
    }
    return out;
}

QJsonObject answer(bool success, const QString &message = {})
{
    QJsonObject o{{QStringLiteral("success"), success}};
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    return o;
}

} // namespace

// Registers the callbacks that tie a socket's life to the two client tables: admit fills
// m_admitted, connecting moves the entry to m_clients, and disconnecting clears both, since a
// socket may go before it is fully connected.
RealtimeService::RealtimeService(SocketIoServer &io, const AccessVerifier &verifier, velmora::Clock &clock,
                                 Options options) :
    m_io(io),
    m_verifier(verifier),
    m_clock(clock),
    m_options(options),
    m_simulator([&clock] { return clock.random(); }),
    m_tickTimer(clock),
    m_recheckTimer(clock)
{
    SocketIoServer::Namespace ns;
    ns.admit = [this](const QString &socket, const QJsonObject &auth) { return admit(socket, auth); };
    ns.onConnect = [this](const QString &socket) {
        Client client = m_admitted.take(socket);
        // Built before the client is moved into the map, as its username would be gone from the
        // local afterwards.
        const QJsonObject hello{{QStringLiteral("authenticated"), true},
                                {QStringLiteral("userId"), double(client.identity.userId)},
                                {QStringLiteral("username"), client.identity.username}};
        m_clients.emplace(socket, std::move(client));
        m_io.emitTo(socket, ws::CONNECTION, hello);
    };
    ns.onEvent = [this](const QString &socket, const QString &event, const QJsonValue &payload,
                        const SocketIoServer::AckResponder &ack) { onEvent(socket, event, payload, ack); };
    ns.onDisconnect = [this](const QString &socket, const QString &) {
        m_clients.erase(socket);
        m_admitted.remove(socket);
    };
    m_io.addNamespace(QString(ws::DEFAULT_NAMESPACE), std::move(ns));
}

RealtimeService::~RealtimeService()
{
    stop();
}

// Alarm rules are loaded only after the simulator has accepted the config; a failure there returns
// at once and leaves the rules as they were.
Status RealtimeService::loadConfig(const QJsonObject &config)
{
    if (Status s = m_simulator.load(config); !s)
        return s;
    return m_alarms.load(config.value(QLatin1String("alarmRules")).toArray());
}

// Nothing is pushed at once: the first tick comes after tickMs and the first token check after
// tokenRecheckMs.
void RealtimeService::start()
{
    scheduleTick();
    m_recheckTimer.start(m_options.tokenRecheckMs, [this] { recheckTokens(); });
}

// The timer fires once per start, so it is armed again after each tick. The next interval counts
// from the end of the work, and a slow tick delays the next one instead of overlapping it.
void RealtimeService::scheduleTick()
{
    m_tickTimer.start(m_options.tickMs, [this] {
        tick();
        scheduleTick();
    });
}

// Both callbacks hold this, so the timers have to be stopped before the service goes away; the
// destructor calls it for that reason.
void RealtimeService::stop()
{
    m_tickTimer.stop();
    m_recheckTimer.stop();
}

// Decides whether a socket may join. The token is kept beside the identity because later checks
// verify it again; a failure carries a reason that separates an expired token from an invalid or
// absent one.
Status RealtimeService::admit(const QString &socket, const QJsonObject &auth)
{
    const QString token = auth.value(QLatin1String("token")).toString();
    if (token.isEmpty())
        return Status::failure(QStringLiteral("unauthorized"));
    auto identity = m_verifier.verifyAccessToken(token);
    if (!identity)
        return Status::failure(identity.error() == EXPIRED_TEXT ? QString(ws::TOKEN_EXPIRED_REASON)
                                                                : QStringLiteral("unauthorized"));
    m_admitted.insert(socket, Client{identity.takeValue(), token, {}, {}, {}});
    return Status();
}

// Verifies the stored token again and refreshes the identity, so later permission checks use the
// newest one. On failure the reason is emitted before the disconnect, while the socket can still
// receive it. After false the caller must not touch client, as the disconnect may have erased it.
bool RealtimeService::tokenStillValid(const QString &socket, Client &client)
{
    auto identity = m_verifier.verifyAccessToken(client.token);
    if (identity) {
        client.identity = identity.takeValue();
        return true;
    }
    const QString reason = identity.error() == EXPIRED_TEXT ? QString(ws::TOKEN_EXPIRED_REASON)
                                                            : QStringLiteral("unauthorized");
    m_io.emitTo(socket, ws::CONNECTION_ERROR, QJsonObject{{QStringLiteral("reason"), reason}});
    m_io.disconnect(socket);
    return false;
}

void RealtimeService::recheckTokens()
{
    // The sockets are copied first because a failed check disconnects, and the disconnect callback
    // erases from m_clients, which would break a loop over the map. Each one is then looked up
    // again in case it has gone meanwhile.
    QStringList sockets;
    for (const auto &[socket, client] : m_clients)
        sockets.append(socket);
    for (const QString &socket : sockets) {
        auto it = m_clients.find(socket);
        if (it != m_clients.end())
            tokenStillValid(socket, it->second);
    }
    m_recheckTimer.start(m_options.tokenRecheckMs, [this] { recheckTokens(); });
}

// Dispatches one client event. Events from a socket without a client entry are ignored, and a
// payload that is not an object reads as empty. An unknown event is reported through the ack if
// the sender asked for one.
void RealtimeService::onEvent(const QString &socket, const QString &event, const QJsonValue &payload,
                              const SocketIoServer::AckResponder &ack)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = it->second;
    const QJsonObject data = payload.toObject();
    if (event == ws::PING) {
        m_io.emitTo(socket, ws::PONG, QJsonObject{{QStringLiteral("timestamp"), double(m_clock.nowMs())}});
    } else if (event == ws::SUBSCRIBE_PROJECT) {
        // A client follows one project at a time, so subscribing to another replaces the first.
        client.projectId = data.value(QLatin1String("projectId")).toString();
        // A newcomer sees the alarms that are already standing.
        for (const QJsonObject &alarm : m_alarms.activeAlarms(client.projectId))
            m_io.emitTo(socket, ws::ALARM_TRIGGER, alarm);
    } else if (event == ws::UNSUBSCRIBE_PROJECT) {
        // The names must match, so a late unsubscribe for an earlier project does not cancel the
        // current one.
        if (client.projectId == data.value(QLatin1String("projectId")).toString())
            client.projectId.clear();
    } else if (event == ws::SUBSCRIBE_TAG) {
        QStringList ids = stringIds(data.value(QLatin1String("tagIds")), MAX_TAGS_PER_REQUEST);
        const qsizetype before = ids.size();
        // Adds tags while there is room and removes the refused ids from the list, so ids ends up
        // holding what the client is now subscribed to. With a limit of 3 and tags a and b held, a
        // request for b, c and d keeps b, adds c and refuses d; the list shrinks from 3 to 2 and
        // the ack reports the limit.
        ids.removeIf([&client, this](const QString &id) {
            if (client.tags.contains(id))
                return false;
            if (client.tags.size() >= m_options.maxTagsPerClient)
                return true;
            client.tags.insert(id);
            return false;
        });
        if (ids.size() < before && ack)
            ack(QJsonArray{answer(false, QStringLiteral("Subscription limit reached"))});
        // Current values at once, so displays don't wait for the next change.
        QJsonArray items;
        // Only accepted ids are looked up, so a refused tag does not leak a first value. The
        // answer is a batch even when it holds one item.
        for (const SimSample &sample : m_simulator.latest(ids))
            items.append(toItem(sample));
        if (!items.isEmpty())
            m_io.emitTo(socket, ws::DATA_BATCH, QJsonObject{{QStringLiteral("data"), items}});
    } else if (event == ws::UNSUBSCRIBE_TAG) {
        for (const QString &id : stringIds(data.value(QLatin1String("tagIds")), MAX_TAGS_PER_REQUEST))
            client.tags.remove(id);
    } else if (event == ws::SUBSCRIBE_DEVICE) {
        const QString deviceId = data.value(QLatin1String("deviceId")).toString();
        if (!deviceId.isEmpty() && client.devices.size() < m_options.maxDevicesPerClient)
            client.devices.insert(deviceId);
        else if (!deviceId.isEmpty() && ack)
            ack(QJsonArray{answer(false, QStringLiteral("Subscription limit reached"))});
    } else if (event == ws::WRITE_TAG) {
        onWrite(socket, client, data, ack);
    } else if (ack) {
        ack(QJsonArray{answer(false, QStringLiteral("Unknown event: ") + event)});
    }
}

// Checks the token, then the permission, then lets the simulator accept or reject the value. The
// ack carries the first failure after the token check; a failed token ends the connection instead.
void RealtimeService::onWrite(const QString &socket, Client &client, const QJsonObject &payload,
                              const SocketIoServer::AckResponder &ack)
{
    auto reply = [&ack](const QJsonObject &o) {
        if (ack)
            ack(QJsonArray{o});
    };
    if (!tokenStillValid(socket, client))
        return;
    // Judged on the identity that tokenStillValid has just refreshed, not on the one from connect
    // time.
    if (!client.identity.hasPermission(WRITE_PERMISSION)) {
        reply(answer(false, QStringLiteral("Permission denied: ") + WRITE_PERMISSION));
        return;
    }
    const QString tagId = payload.value(QLatin1String("tagId")).toString();
    auto written = m_simulator.write(tagId, payload.value(QLatin1String("value")), m_clock.nowMs());
    if (!written) {
        reply(answer(false, written.error()));
        return;
    }
    qInfo().noquote() << "[realtime] write" << tagId << "by" << client.identity.username;
    // The writer's ack goes out before the new value is pushed. That push can also raise an alarm,
    // without waiting for the next tick, and the writer gets the value only if it subscribes to
    // the tag.
    reply(answer(true));
    pushSamples({written.value()});
}

QList<RealtimeService::ClientSummary> RealtimeService::clients() const
{
    QList<ClientSummary> list;
    for (const auto &[socket, client] : m_clients)
        list.append({socket, client.identity.userId, client.identity.username, client.projectId,
                     int(client.tags.size()), int(client.devices.size())});
    return list;
}

void RealtimeService::tick()
{
    pushSamples(m_simulator.advance(m_clock.nowMs()));
}

// Evaluates alarms for all samples first, so alarm events are emitted ahead of the values that
// caused them. Each client then gets only its own tags, gathered into one message per call.
void RealtimeService::pushSamples(const QList<SimSample> &samples)
{
    if (samples.isEmpty())
        return;
    for (const SimSample &sample : samples) {
        for (const AlarmEvent &alarm : m_alarms.evaluate(sample))
            sendToProject(alarm.projectId, alarm.event, alarm.payload);
    }
    for (const auto &[socket, client] : m_clients) {
        if (client.tags.isEmpty())
            continue;
        QJsonArray items;
        for (const SimSample &sample : samples) {
            if (client.tags.contains(sample.tagId))
                items.append(toItem(sample));
        }
        // A single match is sent as a bare item and several as an array under "data". For a client
        // on t1 and t2, samples of t1 and t3 give an update, while t1 and t2 give a batch.
        if (items.size() == 1)
            m_io.emitTo(socket, ws::DATA_UPDATE, items.first());
        else if (!items.isEmpty())
            m_io.emitTo(socket, ws::DATA_BATCH, QJsonObject{{QStringLiteral("data"), items}});
    }
}

void RealtimeService::sendToProject(const QString &projectId, const QString &event, const QJsonObject &payload)
{
    for (const auto &[socket, client] : m_clients) {
        // Clients without a project hold an empty projectId, so without the first test an event
        // lacking a project would go to all of them.
        if (!projectId.isEmpty() && client.projectId == projectId)
            m_io.emitTo(socket, event, payload);
    }
}

// Carries the raw value beside its text, formatted with the sample's own decimal places, so a
// client can compute with one and show the other.
QJsonObject RealtimeService::toItem(const SimSample &sample)
{
    return QJsonObject{{QStringLiteral("tagId"), sample.tagId},
                       {QStringLiteral("tagName"), sample.tagName},
                       {QStringLiteral("deviceId"), sample.deviceId},
                       {QStringLiteral("value"), sample.value},
                       {QStringLiteral("displayValue"),
                        velmora::realtime::formatValue(sample.value, sample.decimalPlaces)},
                       {QStringLiteral("quality"), sample.quality},
                       {QStringLiteral("timestamp"), double(sample.timestamp)}};
}

// Goes to every connected client whatever its subscriptions, with one payload and so one timestamp
// for all.
void RealtimeService::broadcast(const QString &message, const QJsonValue &data)
{
    const QJsonObject payload{{QStringLiteral("message"), message},
                              {QStringLiteral("data"), data},
                              {QStringLiteral("timestamp"), double(m_clock.nowMs())}};
    for (const auto &[socket, client] : m_clients)
        m_io.emitTo(socket, ws::SYSTEM_BROADCAST, payload);
}

// Returns false, and tells nobody, when the simulator reports no change.
bool RealtimeService::setDeviceStatus(const QString &deviceId, const QString &status, const QString &errorMessage)
{
    auto change = m_simulator.setDeviceStatus(deviceId, status, errorMessage, m_clock.nowMs());
    if (!change)
        return false;
    const QJsonObject payload{{QStringLiteral("deviceId"), change->deviceId},
                              {QStringLiteral("fromStatus"), change->fromStatus},
                              {QStringLiteral("toStatus"), change->toStatus},
                              {QStringLiteral("errorMessage"), change->errorMessage},
                              {QStringLiteral("timestamp"), double(change->timestamp)}};
    for (const auto &[socket, client] : m_clients) {
        // Either a project or a device subscription is enough, and a client with both still gets
        // the event once.
        if (client.projectId == change->projectId || client.devices.contains(deviceId))
            m_io.emitTo(socket, ws::DEVICE_STATUS_CHANGE, payload);
    }
    return true;
}

// Clients following the alarm's project are told only when the acknowledgement succeeds; otherwise
// the alarm store's error goes back to the caller and nothing is sent.
Status RealtimeService::acknowledgeAlarm(const QString &alarmId, const QString &by)
{
    auto event = m_alarms.acknowledge(alarmId, by);
    if (!event)
        return Status::failure(event.error());
    sendToProject(event.value().projectId, event.value().event, event.value().payload);
    return Status();
}

// Works like acknowledgeAlarm: the event produced by the clearing decides which project hears of
// it.
Status RealtimeService::clearAlarm(const QString &alarmId, const QString &by)
{
    auto event = m_alarms.clear(alarmId, by);
    if (!event)
        return Status::failure(event.error());
    sendToProject(event.value().projectId, event.value().event, event.value().payload);
    return Status();
}

} // namespace velmora::server::realtime
