/*
 * Carries engine packets over one QWebSocket, one text frame per packet. open() turns the http
 * address into a ws one and starts the handshake; after that, decoded frames go to onPacket. Two
 * flags steer the rest: m_open is set once the handshake succeeds, and m_closing is set by
 * whichever comes first of close(), a failure or the socket's own disconnect, after which the
 * socket's error and disconnect signals report nothing more. Neither flag is ever reset, so an
 * object serves one connection.
 */
#include "data/realtime/engine_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>

namespace velmora::realtime {

namespace {

class WebSocketTransport final : public EngineTransport
{
public:
    WebSocketTransport(const TransportOptions &options, QObject *parent) : EngineTransport(parent), m_options(options)
    {
        m_socket.setParent(this);
        m_socket.setMaxAllowedIncomingMessageSize(quint64(options.maxReceiveBytes));
        connect(&m_socket, &QWebSocket::connected, this, [this] {
            m_open = true;
            if (m_handlers.onOpen)
                m_handlers.onOpen();
        });
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &message) { onMessage(message.toUtf8()); });
        // Packets are read from text frames only, so a binary frame ends the connection with an
        // error rather than being skipped.
        connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &) { fail(QStringLiteral("binary frames are not supported")); });
        // A refused handshake is reported here at once; waiting for the close
        // could take as long as the server keeps the connection alive.
        connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    if (!m_open)
                        fail(QStringLiteral("websocket error: ") + m_socket.errorString());
                });
        // Handles closes that did not start on this side. A drop after the handshake is reported
        // through onClose and one before it through onError, so the owner can tell a lost
        // connection from one that was never made.
        connect(&m_socket, &QWebSocket::disconnected, this, [this] {
            if (m_closing)
                return;
            m_closing = true;
            if (m_open) {
                if (m_handlers.onClose)
                    m_handlers.onClose(QStringLiteral("transport close"));
            } else if (m_handlers.onError) {
                m_handlers.onError(QStringLiteral("websocket error: ") + m_socket.errorString());
            }
        });
    }

    ~WebSocketTransport() override
    {
        // Set before abort() so that a disconnected signal raised by it returns early and calls no
        // handler during destruction.
        m_closing = true;
        m_socket.abort();
    }

    QString name() const override { return QStringLiteral("websocket"); }

    void open(const QUrl &httpUrl) override
    {
        QUrl url = httpUrl;
        url.setScheme(httpUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
        QNetworkRequest request(url);
        for (const auto &[name, value] : m_options.extraHeaders)
            request.setRawHeader(name, value);
        // WebSocket handshakes bypass QNetworkAccessManager, so cookies come from the jar by hand.
        if (m_options.network && m_options.network->cookieJar()) {
            // Looked up with the http address, not the ws one, so that cookies stored by ordinary
            // requests to the same server match. Cookies a=1 and b=2 become the single header
            // value a=1; b=2.
            const auto cookies = m_options.network->cookieJar()->cookiesForUrl(httpUrl);
            QByteArray header;
            for (const QNetworkCookie &cookie : cookies) {
                if (!header.isEmpty())
                    header.append("; ");
                header.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
            }
            // setRawHeader overwrites, so cookies from the jar replace a Cookie header given in
            // extraHeaders; with no matching cookie that header stays.
            if (!header.isEmpty())
                request.setRawHeader("Cookie", header);
        }
        m_socket.open(request);
    }

    void setSid(const QByteArray &) override {}

    void send(std::vector<QByteArray> encodedPackets) override
    {
        // Packets handed over before the handshake finishes or after closing has begun are
        // dropped, not queued.
        if (!m_open || m_closing)
            return;
        for (const QByteArray &packet : encodedPackets)
            m_socket.sendTextMessage(QString::fromUtf8(packet));
    }

    void pause(std::function<void()> onPaused) override { onPaused(); }

    void close() override
    {
        if (m_closing)
            return;
        m_closing = true;
        m_socket.close();
    }

private:
    void onMessage(QByteArray bytes)
    {
        auto packet = decodeEnginePacket(std::move(bytes));
        if (!packet) {
            fail(QStringLiteral("parse error"));
            return;
        }
        if (packet.value().type == EnginePacketType::Close) {
            // close() sets m_closing first, so the socket's later disconnected signal does not
            // report onClose a second time.
            close();
            if (m_handlers.onClose)
                m_handlers.onClose(QStringLiteral("transport close"));
            return;
        }
        if (m_handlers.onPacket)
            m_handlers.onPacket(packet.takeValue());
    }

    void fail(const QString &message)
    {
        if (m_closing)
            return;
        // The flag goes up before abort(), since a disconnected signal raised there would
        // otherwise send its own report ahead of this message.
        m_closing = true;
        m_socket.abort();
        if (m_handlers.onError)
            m_handlers.onError(message);
    }

    TransportOptions m_options;
    QWebSocket m_socket;
    bool m_open = false;
    bool m_closing = false;
};

} // namespace

std::unique_ptr<EngineTransport> createWebSocketTransport(const TransportOptions &options, QObject *parent)
{
    return std::make_unique<WebSocketTransport>(options, parent);
}

} // namespace velmora::realtime
