/*
 * Multiplexes Socket.IO namespaces over one Engine.IO session. A channel's open() leads to
 * openEngine(), onEngineOpen() and sendConnect(), and the channel is connected once the server's
 * Connect packet reaches onPacket(). Incoming messages go first to offerRawEvent() and, if refused
 * there, through the full decoder to the channel named in the packet. When the session is lost,
 * onEngineLost() tells the channels and then schedules a reopening if one is still wanted, so a
 * channel's wanted flag outlives a session while its sid does not.
 */
#include "data/realtime/socketio_client.h"

#include <QPointer>

namespace velmora::realtime {

namespace {
const QString DEFAULT_NSP = QStringLiteral("/");
} // namespace

// ---- SocketIoChannel -------------------------------------------------------

SocketIoChannel::SocketIoChannel(SocketIoClient &client, QString nsp) :
    m_client(client),
    m_nsp(std::move(nsp)),
    m_retryBackoff(client.clock()),
    m_retryTimer(client.clock())
{
}

SocketIoChannel::~SocketIoChannel()
{
    // Handlers go first so none runs on a half-destroyed channel; acknowledgement callbacks still
    // get their failure.
    m_handlers = {};
    failPendingAcks(QStringLiteral("closed"));
}

void SocketIoChannel::open()
{
    if (m_wanted)
        return;
    // Recorded even if no packet can go out yet: onEngineOpen() sends the Connect packet for
    // wanted channels.
    m_wanted = true;
    m_state = State::Connecting;
    m_client.channelWantsConnection(this);
}

void SocketIoChannel::close()
{
    const bool wasConnected = m_state == State::Connected;
    // The Disconnect packet must go out before channelReleased(), which may close the engine.
    if (wasConnected)
        m_client.send(SocketPacket{SocketPacketType::Disconnect, m_nsp, std::nullopt, QJsonValue()});
    m_wanted = false;
    m_state = State::Disconnected;
    m_sid.clear();
    m_retryTimer.stop();
    failPendingAcks(QStringLiteral("io client disconnect"));
    // State is already cleared here, so a handler that calls open() again marks the channel
    // wanted, and channelReleased() below then keeps the session.
    if (wasConnected && m_handlers.onDisconnect)
        m_handlers.onDisconnect(QStringLiteral("io client disconnect"));
    m_client.channelReleased();
}

// Nothing is queued: an event emitted before the namespace is connected is refused with false.
bool SocketIoChannel::emitEvent(const QString &event, const QJsonValue &payload)
{
    if (m_state != State::Connected)
        return false;
    m_client.send(makeEventPacket(m_nsp, event, payload));
    return true;
}

// The acknowledgement, the timeout and failPendingAcks() compete for the entry in m_acks, and
// whichever comes first removes it, so the callback runs once. If false is returned, the callback
// is dropped without being called.
bool SocketIoChannel::emitWithAck(const QString &event, const QJsonValue &payload, qint64 timeoutMs,
                                  AckCallback callback)
{
    if (m_state != State::Connected)
        return false;
    const qint64 ackId = m_nextAckId++;
    PendingAck pending{std::move(callback), 0};
    pending.timer = m_client.clock().schedule(timeoutMs, [this, ackId] {
        auto it = m_acks.find(ackId);
        if (it == m_acks.end())
            return;
        // Moved out and erased before the call, so the callback may emit or close without meeting
        // this entry again.
        auto cb = std::move(it->second.callback);
        m_acks.erase(it);
        cb(Result<QJsonArray>::failure(QStringLiteral("operation has timed out")));
    });
    m_acks.emplace(ackId, std::move(pending));
    m_client.send(makeEventPacket(m_nsp, event, payload, ackId));
    return true;
}

void SocketIoChannel::sendConnect()
{
    m_state = State::Connecting;
    QJsonValue auth;
    // The provider is asked on each attempt, so a retry carries its current answer; without a
    // provider the payload is null.
    if (m_auth)
        auth = m_auth();
    m_client.send(SocketPacket{SocketPacketType::Connect, m_nsp, std::nullopt, auth});
}

void SocketIoChannel::onPacket(SocketPacket &&packet)
{
    switch (packet.type) {
    case SocketPacketType::Connect: {
        if (!m_wanted)
            return;
        m_state = State::Connected;
        m_sid = packet.data.toObject().value(QLatin1String("sid")).toString();
        m_retryBackoff.reset();
        if (m_handlers.onConnect)
            m_handlers.onConnect(m_sid);
        break;
    }
    case SocketPacketType::ConnectError: {
        if (!m_wanted)
            return;
        m_state = State::Connecting;
        const QJsonObject error = packet.data.toObject();
        // The handler may delete the client, and this channel with it, so m_wanted is read only if
        // the client still exists.
        QPointer<QObject> guard(&m_client);
        if (m_handlers.onConnectError)
            m_handlers.onConnectError(error.value(QLatin1String("message")).toString(),
                                      error.value(QLatin1String("data")));
        // A refused namespace (e.g. a rejected token) is asked again later with a fresh auth payload.
        if (guard && m_wanted)
            scheduleRetry();
        break;
    }
    case SocketPacketType::Disconnect: {
        if (m_state != State::Connected)
            return;
        m_state = State::Disconnected;
        // A disconnect by the server clears the wanted flag, so the namespace stays down until
        // open() is called again, unlike a lost session.
        m_wanted = false;
        m_sid.clear();
        failPendingAcks(QStringLiteral("io server disconnect"));
        if (m_handlers.onDisconnect)
            m_handlers.onDisconnect(QStringLiteral("io server disconnect"));
        m_client.channelReleased();
        break;
    }
    case SocketPacketType::Event: {
        if (m_state != State::Connected || !m_handlers.onEvent)
            return;
        const QJsonArray args = packet.data.toArray();
        AckResponder ack;
        // Only events with an id get a responder; for the rest it stays default-constructed. It
        // captures no channel pointer and watches the client through QPointer, so a reply after
        // the client is gone does nothing.
        if (packet.id) {
            ack = [client = QPointer<SocketIoClient>(&m_client), nsp = m_nsp,
                   id = *packet.id](const QJsonArray &reply) {
                if (client)
                    client->send(SocketPacket{SocketPacketType::Ack, nsp, id, reply});
            };
        }
        m_handlers.onEvent(args.at(0).toString(), args.size() > 1 ? args.at(1) : QJsonValue(), ack);
        break;
    }
    case SocketPacketType::Ack: {
        auto it = m_acks.find(*packet.id);
        if (it == m_acks.end())
            return;
        auto pending = std::move(it->second);
        m_acks.erase(it);
        m_client.clock().cancel(pending.timer);
        pending.callback(packet.data.toArray());
        break;
    }
    default:
        break;
    }
}

void SocketIoChannel::onEngineClosed(const QString &reason)
{
    const bool wasConnected = m_state == State::Connected;
    m_sid.clear();
    // The retry belongs to the old session; onEngineOpen() sends Connect again for wanted
    // channels.
    m_retryTimer.stop();
    if (m_wanted)
        m_state = State::Connecting;
    else
        m_state = State::Disconnected;
    failPendingAcks(reason);
    if (wasConnected && m_handlers.onDisconnect)
        m_handlers.onDisconnect(reason);
}

void SocketIoChannel::onEngineFailed(const QString &reason)
{
    if (m_wanted && m_handlers.onConnectError)
        m_handlers.onConnectError(reason, QJsonValue());
}

void SocketIoChannel::failPendingAcks(const QString &reason)
{
    // Callbacks may emit again and add entries, so the loop walks a separate map and leaves m_acks
    // empty for them.
    auto acks = std::move(m_acks);
    m_acks.clear();
    for (auto &[id, pending] : acks) {
        m_client.clock().cancel(pending.timer);
        pending.callback(Result<QJsonArray>::failure(reason));
    }
}

void SocketIoChannel::scheduleRetry()
{
    m_retryTimer.start(m_retryBackoff.nextDelay(), [this] {
        // Checked again when the timer fires: if the engine is not open, onEngineOpen() takes over
        // sending Connect.
        if (m_wanted && m_client.engineState() == EngineClient::State::Open && m_state != State::Connected)
            sendConnect();
    });
}

// ---- SocketIoClient --------------------------------------------------------

SocketIoClient::SocketIoClient(Options options, Clock &clock, QObject *parent) :
    QObject(parent),
    m_options(std::move(options)),
    m_clock(clock),
    m_backoff(clock),
    m_reconnectTimer(clock)
{
}

SocketIoClient::~SocketIoClient()
{
    // The channels go last but while the other members still live, because their destructors
    // cancel timers through clock().
    m_reconnectTimer.stop();
    m_engine.reset();
    m_channels.clear();
}

SocketIoChannel *SocketIoClient::channel(const QString &nsp)
{
    const QString key = nsp.isEmpty() ? DEFAULT_NSP : nsp;
    auto it = m_channels.find(key);
    if (it == m_channels.end())
        it = m_channels.emplace(key, std::make_unique<SocketIoChannel>(*this, key)).first;
    return it->second.get();
}

// An engine still opening needs nothing here, since onEngineOpen() will serve the channel. A
// running reconnect timer is left alone so that open() does not cut its delay short.
void SocketIoClient::channelWantsConnection(SocketIoChannel *channel)
{
    if (m_engine && m_engine->state() == EngineClient::State::Open) {
        channel->sendConnect();
        return;
    }
    if (!m_engine && !m_reconnectTimer.active())
        openEngine();
}

void SocketIoClient::channelReleased()
{
    for (const auto &[nsp, channel] : m_channels) {
        if (channel->wantsConnection())
            return;
    }
    // Nobody needs the session any more.
    m_reconnectTimer.stop();
    if (m_engine) {
        auto engine = std::move(m_engine);
        // Without handlers, close() can't come back as onEngineLost(). Deletion is deferred
        // because this can run inside one of the engine's own callbacks, as when a Disconnect
        // packet arrives.
        engine->setHandlers({});
        engine->close();
        engine.release()->deleteLater();
    }
}

void SocketIoClient::send(const SocketPacket &packet)
{
    if (m_engine && m_engine->state() == EngineClient::State::Open)
        m_engine->send(encodeSocketPacket(packet));
}

void SocketIoClient::openEngine()
{
    m_engine = std::make_unique<EngineClient>(m_options.engine, m_clock);
    if (m_transportFactory)
        m_engine->setTransportFactory(m_transportFactory);
    EngineClient::Handlers handlers;
    handlers.onOpen = [this](const EngineHandshake &) { onEngineOpen(); };
    handlers.onMessage = [this](const QByteArray &message) { onEngineMessage(message); };
    handlers.onError = [this](const QString &reason) { onEngineLost(reason, true); };
    handlers.onClose = [this](const QString &reason) { onEngineLost(reason, false); };
    m_engine->setHandlers(std::move(handlers));
    m_engine->open();
}

void SocketIoClient::onEngineOpen()
{
    m_backoff.reset();
    for (const auto &[nsp, channel] : m_channels) {
        if (channel->wantsConnection())
            channel->sendConnect();
    }
}

// Lets a channel's filter take an event before it is decoded. For 2/x,["t",1] it finds namespace
// /x, name t and payload 1. False means the caller must decode the message in full.
bool SocketIoClient::offerRawEvent(const QByteArray &message)
{
    // 2[/nsp,]["name",payload] without an acknowledgement id.
    const QByteArrayView m(message);
    if (m.size() < 6 || m.front() != '2' || m.back() != ']')
        return false;
    qsizetype pos = 1;
    QString nsp = DEFAULT_NSP;
    if (m[pos] == '/') {
        const qsizetype comma = m.indexOf(',', pos);
        if (comma < 0)
            return false;
        nsp = QString::fromUtf8(m.sliced(pos, comma - pos));
        pos = comma + 1;
    }
    if (pos + 2 > m.size() || m[pos] != '[' || m[pos + 1] != '"')
        return false;
    const qsizetype nameStart = pos + 2;
    const qsizetype nameEnd = m.indexOf('"', nameStart);
    if (nameEnd < 0 || nameEnd + 1 >= m.size() || m[nameEnd + 1] != ',')
        return false;
    const QByteArrayView name = m.sliced(nameStart, nameEnd - nameStart);
    // An escaped name's bytes differ from its text, so the full decoder handles it.
    if (name.contains('\\'))
        return false;
    auto it = m_channels.find(nsp);
    if (it == m_channels.end() || !it->second->isConnected() || !it->second->m_rawFilter)
        return false;
    // A view into message, not checked as JSON here: it holds everything between the name's comma
    // and the last bracket.
    const QByteArrayView payload = m.sliced(nameEnd + 2, m.size() - 1 - (nameEnd + 2));
    return it->second->m_rawFilter(name, payload);
}

void SocketIoClient::onEngineMessage(const QByteArray &message)
{
    if (offerRawEvent(message))
        return;
    auto packet = decodeSocketPacket(message);
    if (!packet) {
        qWarning() << "[ws] dropping malformed packet:" << packet.error();
        if (m_engine)
            m_engine->close();
        return;
    }
    auto it = m_channels.find(packet.value().nsp);
    if (it != m_channels.end())
        it->second->onPacket(packet.takeValue());
}

void SocketIoClient::onEngineLost(const QString &reason, bool openFailed)
{
    if (m_engine) {
        m_engine->setHandlers({});
        // m_engine is emptied before the channels hear of the loss, so a handler that calls open()
        // can start a new engine, which scheduleReconnect() then leaves alone. Deletion is
        // deferred since the engine is the caller.
        m_engine.release()->deleteLater();
    }
    // Channels see the loss first; the retry is scheduled only if still wanted.
    for (const auto &[nsp, channel] : m_channels) {
        if (openFailed)
            channel->onEngineFailed(reason);
        else
            channel->onEngineClosed(reason);
    }
    scheduleReconnect();
}

void SocketIoClient::scheduleReconnect()
{
    if (!m_options.reconnection || m_reconnectTimer.active() || m_engine)
        return;
    bool wanted = false;
    for (const auto &[nsp, channel] : m_channels)
        wanted = wanted || channel->wantsConnection();
    if (!wanted)
        return;
    m_reconnectTimer.start(m_backoff.nextDelay(), [this] {
        if (!m_engine)
            openEngine();
    });
}

} // namespace velmora::realtime
