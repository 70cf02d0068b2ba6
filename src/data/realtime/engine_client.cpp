/*
 * Drives one session from opening to closing over a replaceable transport. open() starts the first
 * configured transport, whose packets arrive through the handlers set by attach(); the Open packet
 * makes the session usable and may start a WebSocket probe beside polling. Outgoing messages pass
 * through m_writeBuffer, which flush() empties only while the session is open and no switch is in
 * progress. Time-outs, failures after opening and close() meet in closeWith(), which tears
 * everything down before it tells the owner.
 */
#include "data/realtime/engine_client.h"

#include <QPointer>
#include <QUrlQuery>

namespace velmora::realtime {

EngineClient::EngineClient(Options options, Clock &clock, QObject *parent) :
    QObject(parent),
    m_options(std::move(options)),
    m_clock(clock),
    m_pingTimeout(clock),
    m_openTimeout(clock)
{
    m_factory = [this](const QString &name) {
        return name == QLatin1String("websocket") ? createWebSocketTransport(m_options.transport)
                                                  : createPollingTransport(m_options.transport);
    };
}

EngineClient::~EngineClient()
{
    // Dropping the handlers first keeps whatever the transports report during their destruction
    // from reaching the owner.
    m_handlers = {};
    m_probe.reset();
    m_transport.reset();
}

QString EngineClient::transportName() const
{
    return m_transport ? m_transport->name() : QString();
}

QUrl EngineClient::transportUrl(const QString &transport, bool withSid) const
{
    QUrl url = m_options.serverUrl;
    url.setPath(m_options.path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), transport);
    // Without a sid the server starts a new session; the probe passes the sid to join the one that
    // polling already holds.
    if (withSid)
        query.addQueryItem(QStringLiteral("sid"), QString::fromUtf8(m_handshake.sid));
    url.setQuery(query);
    return url;
}

void EngineClient::open()
{
    if (m_state != State::Closed || m_options.transports.isEmpty())
        return;
    m_state = State::Opening;
    m_writeBuffer.clear();
    // One timer spans the whole attempt: falling back to another transport does not restart it, so
    // all of them share the 20 seconds.
    m_openTimeout.start(OPEN_TIMEOUT_MS, [this] { closeWith(QStringLiteral("timeout")); });
    openTransport(0);
}

void EngineClient::openTransport(int index)
{
    m_transportIndex = index;
    m_transport = m_factory(m_options.transports.at(index));
    // Handlers go in before open() so that no early report is lost.
    attach(m_transport.get());
    m_transport->open(transportUrl(m_options.transports.at(index), false));
}

void EngineClient::attach(EngineTransport *transport)
{
    EngineTransport::Handlers handlers;
    handlers.onPacket = [this](EnginePacket &&packet) { onPacket(std::move(packet)); };
    handlers.onError = [this](const QString &message) {
        // With the default list, a failure at index 0 moves on to index 1 (0 + 1 < 2), while a
        // failure there ends the attempt (1 + 1 is not < 2). Once the session is open, an error
        // closes it instead.
        if (m_state == State::Opening && m_transportIndex + 1 < m_options.transports.size()) {
            // This transport is unusable here (a proxy that refuses WebSocket): try the next one.
            auto failed = std::move(m_transport);
            // The failing transport is still running this handler, so its deletion must wait for
            // the event loop. Assigning the next transport over it would destroy it at once.
            failed.release()->deleteLater();
            openTransport(m_transportIndex + 1);
            return;
        }
        closeWith(message);
    };
    handlers.onClose = [this](const QString &reason) { closeWith(reason); };
    transport->setHandlers(std::move(handlers));
}

void EngineClient::onPacket(EnginePacket &&packet)
{
    switch (packet.type) {
    case EnginePacketType::Open:
        onHandshake(packet.data);
        break;
    case EnginePacketType::Ping:
        resetPingTimeout();
        m_transport->send({encodeEnginePacket(EnginePacketType::Pong)});
        break;
    case EnginePacketType::Message:
        if (m_state == State::Open && m_handlers.onMessage)
            m_handlers.onMessage(packet.data);
        break;
    case EnginePacketType::Close:
        closeWith(QStringLiteral("transport close"));
        break;
    default:
        break;
    }
}

void EngineClient::onHandshake(const QByteArray &json)
{
    // A repeated or late Open packet must not replace the handshake of a running session.
    if (m_state != State::Opening)
        return;
    auto handshake = parseEngineHandshake(json);
    if (!handshake) {
        closeWith(handshake.error());
        return;
    }
    m_handshake = handshake.takeValue();
    m_state = State::Open;
    m_openTimeout.stop();
    // The transport needs the sid before anything is flushed: polling puts it into the URL of its
    // following requests.
    m_transport->setSid(m_handshake.sid);
    m_transport->setMaxPayload(m_handshake.maxPayload);
    resetPingTimeout();
    // onOpen may close or even delete this client, so no member is touched afterwards until both
    // have been ruled out.
    QPointer<EngineClient> alive(this);
    if (m_handlers.onOpen)
        m_handlers.onOpen(m_handshake);
    if (!alive || m_state != State::Open)
        return;
    // Messages accepted while the session was still opening leave now.
    flush();
    if (m_options.upgrade && m_transport->name() == QLatin1String("polling")
        && m_handshake.upgrades.contains(QLatin1String("websocket"))
        && m_options.transports.contains(QLatin1String("websocket")))
        probeWebSocket();
}

// Started by the handshake and again by each Ping, so the deadline counts from the latest one.
// With an interval of 25000 and a timeout of 20000, for example, the session closes after 45000 ms
// without a Ping.
void EngineClient::resetPingTimeout()
{
    // The server pings every pingInterval; silence beyond interval + timeout means it is gone.
    m_pingTimeout.start(qint64(m_handshake.pingInterval) + m_handshake.pingTimeout,
                        [this] { closeWith(QStringLiteral("ping timeout")); });
}

void EngineClient::probeWebSocket()
{
    m_probe = m_factory(QStringLiteral("websocket"));
    EngineTransport *probe = m_probe.get();
    EngineTransport::Handlers handlers;
    handlers.onOpen = [probe] { probe->send({encodeEnginePacket(EnginePacketType::Ping, "probe")}); };
    handlers.onPacket = [this](EnginePacket &&packet) {
        if (packet.type == EnginePacketType::Pong && packet.data == "probe") {
            // Must be set before pause(), which may call back immediately when polling is idle.
            // From here on flush() holds messages back, so none is handed to the transport being
            // retired.
            m_upgrading = true;
            m_transport->pause([this] { finishUpgrade(); });
        } else {
            m_probe.release()->deleteLater();
        }
    };
    auto dropProbe = [this](const QString &) {
        m_upgrading = false;
        if (m_probe)
            m_probe.release()->deleteLater();
        flush();
    };
    handlers.onError = dropProbe;
    handlers.onClose = dropProbe;
    probe->setHandlers(std::move(handlers));
    probe->open(transportUrl(QStringLiteral("websocket"), true));
}

void EngineClient::finishUpgrade()
{
    // Polling may take a while to finish its requests; by then the probe may have been dropped or
    // the session closed.
    if (!m_probe || m_state != State::Open)
        return;
    // The Upgrade packet has to precede any message on the new transport, which is why m_upgrading
    // is cleared only further down.
    m_probe->send({encodeEnginePacket(EnginePacketType::Upgrade)});
    auto old = std::move(m_transport);
    // Late events of the old transport must not close the session that has moved on.
    old->setHandlers({});
    old.release()->deleteLater();
    m_transport = std::move(m_probe);
    // Replaces the probe's handlers with the regular ones: an error on this transport now ends the
    // session.
    attach(m_transport.get());
    m_upgrading = false;
    flush();
}

void EngineClient::send(const QByteArray &message)
{
    // While opening, messages are buffered until the handshake; when closing or closed they are
    // silently dropped.
    if (m_state != State::Open && m_state != State::Opening)
        return;
    m_writeBuffer.push_back(encodeEnginePacket(EnginePacketType::Message, message));
    flush();
}

void EngineClient::flush()
{
    if (m_state != State::Open || m_upgrading || m_writeBuffer.empty() || !m_transport)
        return;
    m_transport->send(std::move(m_writeBuffer));
    m_writeBuffer.clear();
}

void EngineClient::close()
{
    if (m_state == State::Closed)
        return;
    // Leaving Opening or Open before the transport closes makes send() refuse new messages, and
    // makes closeWith() report through onClose.
    m_state = State::Closing;
    if (m_transport)
        m_transport->close();
    closeWith(QStringLiteral("forced close"));
}

void EngineClient::closeWith(const QString &reason)
{
    // Several causes can arrive for one ending; only the first gets past this check.
    if (m_state == State::Closed)
        return;
    const bool wasOpening = m_state == State::Opening;
    m_state = State::Closed;
    m_pingTimeout.stop();
    m_openTimeout.stop();
    m_upgrading = false;
    m_writeBuffer.clear();
    if (m_probe)
        m_probe.release()->deleteLater();
    if (m_transport) {
        // The transport's own close must not call back into this teardown.
        m_transport->setHandlers({});
        m_transport->close();
        m_transport.release()->deleteLater();
    }
    // The owner is told last, when all state is already reset, because its handler may call open()
    // again.
    if (wasOpening) {
        if (m_handlers.onError)
            m_handlers.onError(reason);
    } else if (m_handlers.onClose) {
        m_handlers.onClose(reason);
    }
}

} // namespace velmora::realtime
