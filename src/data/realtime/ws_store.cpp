/*
 * Runs one live channel and keeps what must outlive it. The target project, target devices and tag
 * counts record what is wanted; the subscribed project and tags record what the current connection
 * has been told, and are emptied whenever it ends so that onConnected() announces everything
 * again. Incoming tag entries wait in m_pending until the next display frame, when flush() merges
 * them into m_tagValues and hands them to listeners. Heartbeat and pong watchdog run only while
 * connected, and a missed pong replaces the whole channel.
 */
#include "data/realtime/ws_store.h"

#include "protocol/ws_protocol.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QPointer>

namespace velmora::realtime {

namespace {

const QString STATUS_DISCONNECTED = QStringLiteral("disconnected");
const QString STATUS_CONNECTING = QStringLiteral("connecting");
const QString STATUS_CONNECTED = QStringLiteral("connected");
const QString STATUS_ERROR = QStringLiteral("error");

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    return QJsonObject(members);
}

// The expiry marker may arrive as the message itself or as the code member of the data object.
// Data that is not an object reads as an empty one and does not match.
bool mentionsTokenExpiry(const QString &text, const QJsonValue &data = {})
{
    return text == ws::TOKEN_EXPIRED_REASON
           || data.toObject().value(QLatin1String("code")).toString() == ws::TOKEN_EXPIRED_REASON;
}

} // namespace

QString WsStore::isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString getWsServerUrl(const QString &wsUrlSetting, const QString &configuredServerUrl)
{
    const QString setting = wsUrlSetting.trimmed();
    if (!setting.isEmpty())
        return setting;
    return configuredServerUrl.trimmed();
}

// The clock is dereferenced here and by the members built from it, so it must be set and must
// outlive the store. Alarm book changes are passed on as the store's own signal.
WsStore::WsStore(Dependencies deps, QObject *parent) :
    QObject(parent),
    m_deps(std::move(deps)),
    m_clock(*m_deps.clock),
    m_alarms(*m_deps.clock, [this] { emit activeAlarmsChanged(); }),
    m_heartbeat(*m_deps.clock),
    m_watchdog(*m_deps.clock)
{
    qRegisterMetaType<TagValue>();
}

WsStore::~WsStore()
{
    // The frame callback captures this, so a request still waiting must be cancelled.
    if (m_frameRequest)
        m_deps.frames->cancelFrame(m_frameRequest);
    // Handlers are removed before the channel goes, so that nothing it reports while closing
    // reaches a half-destroyed store.
    if (m_channel)
        m_channel->setHandlers({});
    m_channel.reset();
}

// ---- connection -------------------------------------------------------------

void WsStore::connect(const QString &projectId, std::function<void(const Status &)> settled)
{
    // With a channel already in place only the project is adjusted and settled is called at once.
    // How a connection still being made turns out shows in connectionStatus.
    if (m_channel) {
        m_targetProjectId = projectId;
        if (isConnected() && !m_subscribedProjectId.isEmpty() && m_subscribedProjectId != projectId)
            switchProject(projectId);
        else if (isConnected() && m_subscribedProjectId.isEmpty() && !projectId.isEmpty())
            subscribeProject(projectId);
        if (settled)
            settled(Status());
        return;
    }
    // Stored before the channel opens, because onConnected() subscribes whatever target it finds.
    m_targetProjectId = projectId;
    if (settled)
        m_connectWaiters.push_back(std::move(settled));
    openChannel();
}

void WsStore::openChannel()
{
    setStatus(STATUS_CONNECTING);
    clearError();
    const QString url = m_deps.serverUrl ? m_deps.serverUrl() : QString();
    m_channel = m_deps.channelFactory(QUrl(url));
    // The token is read each time the provider is called, so an attempt that asks again after a
    // refresh sends the new one.
    m_channel->setAuthProvider([this] { return authPayload(); });
    RealtimeChannel::Handlers handlers;
    handlers.onConnect = [this](const QString &sid) { onConnected(sid); };
    handlers.onConnectError = [this](const QString &message, const QJsonValue &data) { onConnectError(message, data); };
    handlers.onDisconnect = [this](const QString &reason) { onDisconnected(reason); };
    handlers.onEvent = [this](const QString &event, const QJsonValue &payload, const RealtimeChannel::AckResponder &) {
        onEvent(event, payload);
    };
    // Handlers and filter are in place before open(), so that even an immediate failure is
    // reported.
    m_channel->setHandlers(std::move(handlers));
    m_channel->setRawEventFilter(
        [this](QByteArrayView event, QByteArrayView payload) { return onRawEvent(event, payload); });
    m_channel->open();
}

QJsonObject WsStore::authPayload() const
{
    QJsonObject auth{{QStringLiteral("source"), m_deps.pagePath}, {QStringLiteral("clientUrl"), m_deps.pageUrl}};
    // Without a token the member is left out altogether instead of being sent empty.
    const QString token = m_deps.token ? m_deps.token() : QString();
    if (!token.isEmpty())
        auth.insert(QStringLiteral("token"), token);
    return auth;
}

void WsStore::onConnected(const QString &sid)
{
    m_socketId = sid;
    m_reconnectAttempts = 0;
    m_tokenExpired = false;
    clearError();
    // The connection time stands in for a first pong. Otherwise the watchdog would judge the new
    // connection by a time from the previous one, or by none.
    m_lastPongAt = isoTime(m_clock.nowMs());
    emit lastPongAtChanged();
    setStatus(STATUS_CONNECTED);

    // From here on the order matters: project, devices and tags are announced before the buffered
    // events, so those events reach a server that already knows the subscriptions.
    if (!m_targetProjectId.isEmpty())
        subscribeProject(m_targetProjectId);
    for (const QString &device : std::as_const(m_targetDevices))
        sendNow(ws::SUBSCRIBE_DEVICE, object({{QStringLiteral("deviceId"), device}}));
    resubscribeAllTags();
    // Moved out first, so the loop does not walk a queue that a send could change.
    auto buffered = std::move(m_outbound);
    m_outbound.clear();
    for (auto &[event, data] : buffered)
        sendNow(event, data);
    startHeartbeat();
    startPongWatchdog();

    // Taken out before the calls because a waiter may call connect() again and add to the list.
    auto waiters = std::move(m_connectWaiters);
    m_connectWaiters.clear();
    for (auto &waiter : waiters)
        waiter(Status());
}

void WsStore::onConnectError(const QString &message, const QJsonValue &data)
{
    ++m_reconnectAttempts;
    if (!isConnected()) {
        setStatus(STATUS_ERROR);
        m_socketId.clear();
        setError(QStringLiteral("system.ws.connectFailed"), QStringLiteral("Connection failed: ") + message);
    }
    // Callers are told about the first failed attempt and then forgotten; a later retry that
    // succeeds does not call them again.
    auto waiters = std::move(m_connectWaiters);
    m_connectWaiters.clear();
    for (auto &waiter : waiters)
        waiter(Status::failure(m_error));
    // The channel retries by itself; a refused expired token is refreshed first.
    if (mentionsTokenExpiry(message, data) && m_deps.refreshToken && !m_refreshingToken) {
        m_refreshingToken = true;
        m_deps.refreshToken([self = QPointer<WsStore>(this)](bool) {
            if (self)
                self->m_refreshingToken = false;
        });
    }
}

void WsStore::onDisconnected(const QString &reason)
{
    stopHeartbeat();
    stopPongWatchdog();
    m_socketId.clear();
    // Cleared so that resubscribeAllTags(), which does nothing while this list has entries,
    // announces the counted tags on the next connection. The counts themselves stay.
    m_subscribedTags.clear();
    m_subscribedProjectId.clear();
    setStatus(STATUS_DISCONNECTED);
    markAllDisconnected();
    // This is the reason Socket.IO gives when the server ends the connection on purpose; its
    // clients do not reconnect by themselves after it.
    if (reason == QLatin1String("io server disconnect")) {
        setError(QStringLiteral("system.ws.serverDisconnected"), QStringLiteral("Server disconnected"));
        // The server closes for good, except when only the token had expired.
        if (m_tokenExpired)
            refreshTokenThenReconnect();
    }
}

void WsStore::refreshTokenThenReconnect()
{
    // Shares its flag with onConnectError(), so a refresh started there also blocks this one.
    if (!m_deps.refreshToken || m_refreshingToken)
        return;
    m_refreshingToken = true;
    m_deps.refreshToken([self = QPointer<WsStore>(this)](bool ok) {
        if (!self)
            return;
        self->m_refreshingToken = false;
        if (ok) {
            // Rebuilt from a fresh stack: this may run inside the old connection's own callback.
            self->m_clock.schedule(0, [self] {
                if (self)
                    self->reconnect();
            });
        } else
            self->setError(QStringLiteral("system.ws.authFailed"), QStringLiteral("WebSocket authentication failed"));
    });
}

void WsStore::disconnect()
{
    takeDown(true);
}

void WsStore::takeDown(bool markDisconnected)
{
    // Ends the connection from this side and fails callers still waiting for it. The target
    // project, target devices and tag counts are left alone, which is what lets openChannel()
    // restore the subscriptions afterwards.
    stopHeartbeat();
    stopPongWatchdog();
    if (m_frameRequest) {
        m_deps.frames->cancelFrame(m_frameRequest);
        m_frameRequest = 0;
    }
    // Updates not yet flushed are discarded here; with markDisconnected set, the last published
    // values are queued again further down.
    m_pending.clear();
    if (m_channel) {
        // Removing the handlers first keeps close() from running onDisconnected() in the middle of
        // this teardown.
        m_channel->setHandlers({});
        m_channel->close();
        m_channel.reset();
    }
    setStatus(STATUS_DISCONNECTED);
    m_socketId.clear();
    m_subscribedProjectId.clear();
    m_subscribedTags.clear();
    if (!m_deviceStatuses.isEmpty()) {
        m_deviceStatuses.clear();
        emit deviceStatusesChanged();
    }
    m_alarms.reset();
    if (!m_systemMessages.empty()) {
        m_systemMessages.clear();
        emit systemMessagesChanged();
    }
    m_lastPongAt.clear();
    clearError();
    m_outbound.clear();
    // Values stay visible but never look good while nothing refreshes them.
    if (markDisconnected)
        markAllDisconnected();
    // The list is moved out because a waiter may start a new connect() from inside its callback.
    auto waiters = std::move(m_connectWaiters);
    m_connectWaiters.clear();
    for (auto &waiter : waiters)
        waiter(Status::failure(QStringLiteral("disconnected")));
}

void WsStore::reconnect()
{
    clearError();
    m_reconnectAttempts = 0;
    takeDown(true);
    openChannel();
}

void WsStore::markAllDisconnected()
{
    // Published values are queued as copies with the new quality. Tags that already have a pending
    // entry are skipped, because that entry is newer.
    for (auto it = m_tagValues.cbegin(); it != m_tagValues.cend(); ++it) {
        if (m_pending.contains(it.key()) || it->quality == ws::quality::DISCONNECTED)
            continue;
        TagEntry entry = it.value();
        entry.quality = ws::quality::DISCONNECTED;
        m_pending.put(entry);
    }
    // Entries that were already waiting keep their newer value but lose their quality: with 5
    // published and 7 pending, readers get 7 marked disconnected.
    m_pending.forEach([](TagEntry &entry) { entry.quality = ws::quality::DISCONNECTED; });
    const bool any = !m_pending.isEmpty();
    if (any)
        scheduleFlush();
}

void WsStore::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit connectionStatusChanged();
}

void WsStore::setError(const QString &key, const QString &text)
{
    m_errorKey = key;
    m_error = text;
    emit errorChanged();
}

void WsStore::clearError()
{
    // Signals only when there was something to clear, so routine calls do not wake listeners.
    if (m_error.isEmpty() && m_errorKey.isEmpty())
        return;
    m_error.clear();
    m_errorKey.clear();
    emit errorChanged();
}

// ---- subscriptions ------------------------------------------------------------

void WsStore::subscribeProject(const QString &projectId)
{
    if (projectId.isEmpty())
        return;
    // Remembered even while offline; onConnected() sends it then.
    m_targetProjectId = projectId;
    if (!isConnected())
        return;
    sendNow(ws::SUBSCRIBE_PROJECT, object({{QStringLiteral("projectId"), projectId}}));
    m_subscribedProjectId = projectId;
}

void WsStore::subscribeDevice(const QString &deviceId)
{
    if (deviceId.isEmpty())
        return;
    // Kept as a set, so a device asked for twice is announced once per reconnect. Nothing here
    // takes a device out again.
    m_targetDevices.insert(deviceId);
    if (isConnected())
        sendNow(ws::SUBSCRIBE_DEVICE, object({{QStringLiteral("deviceId"), deviceId}}));
}

void WsStore::subscribeTags(const QStringList &tagIds)
{
    if (tagIds.isEmpty())
        return;
    // Counted even while disconnected: the next connection announces them.
    const QStringList risen = m_counter.acquire(tagIds);
    // Only ids that acquire() reports as risen are sent; for the others an earlier subscriber has
    // already asked.
    if (risen.isEmpty() || !isConnected())
        return;
    sendNow(ws::SUBSCRIBE_TAG, object({{QStringLiteral("tagIds"), QJsonArray::fromStringList(risen)}}));
    m_subscribedTags.append(risen);
}

void WsStore::unsubscribeTags(const QStringList &tagIds)
{
    const QStringList fallen = m_counter.release(tagIds);
    // Ids that still have other subscribers are not in fallen, so the server goes on sending them.
    if (fallen.isEmpty())
        return;
    if (isConnected())
        sendNow(ws::UNSUBSCRIBE_TAG, object({{QStringLiteral("tagIds"), QJsonArray::fromStringList(fallen)}}));
    for (const QString &id : fallen)
        m_subscribedTags.removeAll(id);
}

void WsStore::resubscribeAllTags()
{
    // A non-empty list means this connection has already been told about its tags, so announcing
    // them all again would be a duplicate.
    if (!isConnected() || !m_subscribedTags.isEmpty())
        return;
    const QStringList all = m_counter.countedIds();
    if (all.isEmpty())
        return;
    sendNow(ws::SUBSCRIBE_TAG, object({{QStringLiteral("tagIds"), QJsonArray::fromStringList(all)}}));
    m_subscribedTags = all;
}

void WsStore::reannounceTags(const QStringList &tagIds)
{
    // Ids nobody counts are left out and repeats are merged, so the request cannot subscribe a tag
    // that has no user here. For a, a, b with only a counted, just a is sent.
    QStringList counted;
    for (const QString &id : tagIds) {
        if (m_counter.count(id) > 0 && !counted.contains(id))
            counted.append(id);
    }
    if (counted.isEmpty() || !isConnected())
        return;
    sendNow(ws::SUBSCRIBE_TAG, object({{QStringLiteral("tagIds"), QJsonArray::fromStringList(counted)}}));
    for (const QString &id : std::as_const(counted)) {
        if (!m_subscribedTags.contains(id))
            m_subscribedTags.append(id);
    }
}

void WsStore::switchProject(const QString &projectId)
{
    m_targetProjectId = projectId;
    // While offline only the target changes, and the next connection subscribes it.
    if (!isConnected())
        return;
    if (!m_subscribedProjectId.isEmpty())
        sendNow(ws::UNSUBSCRIBE_PROJECT, object({{QStringLiteral("projectId"), m_subscribedProjectId}}));
    // Both unsubscribe messages are built from the state that is cleared just below, so they have
    // to go out first.
    const QStringList counted = m_counter.countedIds();
    if (!counted.isEmpty())
        sendNow(ws::UNSUBSCRIBE_TAG, object({{QStringLiteral("tagIds"), QJsonArray::fromStringList(counted)}}));
    m_subscribedTags.clear();
    m_subscribedProjectId.clear();
    // The counts belong to the old project's tags. Users of the new project must call
    // subscribeTags() for their own.
    m_counter.clear();
    m_pending.clear();
    // Readers are given an empty map at once, without waiting for a frame, so values of the old
    // project do not linger.
    m_tagValues = TagValueMap();
    ++m_flushVersion;
    emit tagValuesChanged();
    subscribeProject(projectId);
}

// ---- sending --------------------------------------------------------------------

void WsStore::sendNow(const QString &event, const QJsonValue &data)
{
    if (m_channel)
        m_channel->emitEvent(event, data);
}

void WsStore::safeEmit(const QString &event, const QJsonValue &data)
{
    // A write held back and sent on reconnect could move equipment long after the operator asked
    // for it, so it is refused even while connected.
    if (event == ws::WRITE_TAG) {
        // Control writes are never replayed late.
        qWarning() << "[ws] refusing to queue a tag write; use writeTag";
        return;
    }
    if (isConnected() && m_channel) {
        sendNow(event, data);
        return;
    }
    // When the buffer is full the oldest event makes room: the 101st pushes out the first.
    if (int(m_outbound.size()) >= MAX_OUTBOUND_BUFFER)
        m_outbound.pop_front();
    m_outbound.emplace_back(event, data);
}

void WsStore::writeTag(const QString &tagId, const QJsonValue &value, std::function<void(const Status &)> done)
{
    const QJsonObject payload{{QStringLiteral("tagId"), tagId}, {QStringLiteral("value"), value}};
    // sent is false when there is no connection or the channel does not take the event; the
    // callback is then answered at the end of this method. done is copied into the lambda because
    // that path needs it too.
    const bool sent = isConnected() && m_channel
                      && m_channel->emitWithAck(
                          ws::WRITE_TAG, payload, WRITE_ACK_TIMEOUT_MS,
                          [self = QPointer<WsStore>(this), tagId, value, done](const Result<QJsonArray> &reply) {
                              if (!self)
                                  return;
                              if (!reply) {
                                  if (done)
                                      done(Status::failure(QStringLiteral("Write not confirmed: ") + reply.error()));
                                  return;
                              }
                              // An empty reply counts as refused: at(0) on an empty array is
                              // undefined, which becomes an empty object whose success reads as
                              // false.
                              const QJsonObject answer = reply.value().at(0).toObject();
                              if (!answer.value(QLatin1String("success")).toBool()) {
                                  const QString message = answer.value(QLatin1String("message")).toString();
                                  if (done)
                                      done(Status::failure(message.isEmpty() ? QStringLiteral("Write refused")
                                                                             : message));
                                  return;
                              }
                              // The confirmed value is shown right away, without waiting for the
                              // server to send it back as an update.
                              self->updateTagValue(tagId, value);
                              if (done)
                                  done(Status());
                          });
    if (!sent) {
        setError(QStringLiteral("system.ws.writeOffline"), QStringLiteral("Not connected: the write was not sent"));
        if (done)
            done(Status::failure(m_error));
    }
}

void WsStore::updateTagValue(const QString &tagId, const QJsonValue &value)
{
    // Writes straight into the published map, past m_pending and flush(). Flush listeners are
    // therefore not called and tagFlushVersion does not move; only tagValuesChanged tells of it.
    TagEntry entry;
    entry.tagId = tagId;
    entry.value = value;
    entry.quality = ws::quality::GOOD;
    entry.timestamp = m_clock.nowMs();
    TagValueMap next = std::move(m_tagValues);
    next.insert(tagId, std::move(entry));
    m_tagValues = std::move(next);
    emit tagValuesChanged();
}

QJsonValue WsStore::getTagValue(const QString &tagId) const
{
    // Unknown tags and undefined values both read as null, so callers have one case to test.
    auto it = m_tagValues.constFind(tagId);
    if (it == m_tagValues.cend() || it->value.isUndefined())
        return QJsonValue(QJsonValue::Null);
    return it->value;
}

// ---- heartbeat ----------------------------------------------------------------------

void WsStore::startHeartbeat()
{
    // Each tick arms the next one, and a tick that finds the store disconnected ends the chain.
    // Since the connection was just checked, the ping is sent at once and does not land in the
    // buffer.
    m_heartbeat.start(HEARTBEAT_INTERVAL_MS, [this] {
        if (!isConnected())
            return;
        safeEmit(ws::PING, QJsonObject());
        startHeartbeat();
    });
}

void WsStore::stopHeartbeat()
{
    m_heartbeat.stop();
}

void WsStore::startPongWatchdog()
{
    m_watchdog.start(PONG_WATCHDOG_INTERVAL_MS, [this] {
        if (!isConnected())
            return;
        // Armed before the check, because a failed check runs takeDown(), which stops the timer.
        // The other way round, the watchdog would be left running while the new channel is still
        // connecting.
        startPongWatchdog();
        checkPong();
    });
}

void WsStore::stopPongWatchdog()
{
    m_watchdog.stop();
}

void WsStore::checkPong()
{
    // A time that is missing or unreadable counts as a timeout. Exactly 60 s of silence still
    // passes, so with checks every 10 s a silent connection is replaced at about 70 s.
    const QDateTime last = QDateTime::fromString(m_lastPongAt, Qt::ISODateWithMs);
    if (last.isValid() && m_clock.nowMs() - last.toMSecsSinceEpoch() <= PONG_TIMEOUT_MS)
        return;
    qWarning() << "[ws] pong timeout, forcing reconnect";
    takeDown(true);
    openChannel();
}

// ---- publication --------------------------------------------------------------------

void WsStore::queuePending(TagEntry &entry)
{
    m_pending.put(entry);
    scheduleFlush();
}

void WsStore::scheduleFlush()
{
    // One request serves every update queued before the frame, however many arrive.
    if (m_frameRequest)
        return;
    m_frameRequest = m_deps.frames->requestFrame([this] {
        // Reset before flush(), so that an update queued by a listener during the flush can
        // request the next frame.
        m_frameRequest = 0;
        flush();
    });
}

void WsStore::flush()
{
    if (m_pending.isEmpty())
        return;
    // Implicit sharing keeps any copy a reader holds unchanged (copy on write),
    // so updating the moved map still hands readers a new, whole map.
    TagValueMap next = std::move(m_tagValues);
    // This frame's entries alone are copied out only for those who ask for them.
    const bool entriesWanted = !m_flushListeners.empty()
                               || isSignalConnected(QMetaMethod::fromSignal(&WsStore::tagValueChanged));
    TagValueMap published;
    // With a null second argument the pending entries are merged without the extra copy.
    m_pending.drainInto(next, entriesWanted ? &published : nullptr);
    m_tagValues = std::move(next);
    // The map and version are final before anyone is told, so a listener that reads the store sees
    // this frame's values.
    ++m_flushVersion;
    emit tagValuesChanged();
    if (!entriesWanted)
        return;

    // Registered listeners take the place of the per-tag signal: once they have been called,
    // tagValueChanged is not emitted.
    if (!m_flushListeners.empty()) {
        // Listeners may unregister themselves while being called.
        const auto listeners = m_flushListeners;
        for (const auto &[id, listener] : listeners)
            listener(published);
        return;
    }
    for (auto it = published.cbegin(); it != published.cend(); ++it)
        emit tagValueChanged(TagValue{it->tagId, it->value, it->quality, it->timestamp, QString()});
}

std::function<void()> WsStore::onFlushed(FlushListener listener)
{
    // Ids are not reused, so calling the returned remover twice cannot drop somebody else's
    // listener. After the store is gone it does nothing.
    const quint64 id = m_nextListenerId++;
    m_flushListeners.emplace(id, std::move(listener));
    return [self = QPointer<WsStore>(this), id] {
        if (self)
            self->m_flushListeners.erase(id);
    };
}

} // namespace velmora::realtime
