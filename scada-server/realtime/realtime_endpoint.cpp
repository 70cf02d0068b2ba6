/*
 * Joins the HTTP server and Qt's WebSocket classes to EngineServer. Polling requests are passed on
 * with an HttpPollReply, which the engine may answer later. Upgrades go through takeOverUpgrade to
 * a QWebSocketServer that is used for the handshake alone; onNewWebSocket then wraps each finished
 * socket in a WebSocketPeer and attaches it. Text and disconnect signals flow back into the
 * engine.
 */
#include "scada-server/realtime/realtime_endpoint.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velmora::server::realtime {

namespace {

class HttpPollReply final : public PollReply
{
public:
    explicit HttpPollReply(HttpResponderPtr responder) : m_responder(std::move(responder)) {}
    void send(int status, const QByteArray &body) override
    {
        // The engine answers 200 with packet text or "ok" and other statuses with a JSON body, so
        // the status decides the content type.
        HttpResponse response = HttpResponse::bytes(status, body,
                                                    status == 200 ? QByteArrayLiteral("text/plain; charset=UTF-8")
                                                                  : QByteArrayLiteral("application/json"));
        response.setHeader("Cache-Control", "no-store");
        m_responder->send(std::move(response));
    }
    // An answered request counts as gone, so the engine does not treat it as a reader still
    // waiting.
    bool isConnected() const override { return m_responder->isConnected() && !m_responder->isAnswered(); }

private:
    HttpResponderPtr m_responder;
};

// The QPointer turns null when the QWebSocket is deleted, so calls on a peer the engine still
// holds then do nothing.
class WebSocketPeer final : public SocketPeer
{
public:
    explicit WebSocketPeer(QWebSocket *socket) : m_socket(socket) {}
    void sendText(const QByteArray &text) override
    {
        if (m_socket)
            m_socket->sendTextMessage(QString::fromUtf8(text));
    }
    void close() override
    {
        if (!m_socket)
            return;
        // A peer that stopped reading would never take the close frame.
        if (m_socket->bytesToWrite() > STUCK_BYTES)
            m_socket->abort();
        else
            m_socket->close();
    }
    qint64 bufferedBytes() const override { return m_socket ? m_socket->bytesToWrite() : 0; }

private:
    // With more than 65536 unsent bytes, close aborts and discards them; up to that amount the
    // normal closing handshake runs.
    static constexpr qint64 STUCK_BYTES = 64 * 1024;
    QPointer<QWebSocket> m_socket;
};

// Only these two spellings pass; a longer path such as /socket.io/x is refused by both callers.
bool isEndpointPath(const QByteArray &rawPath)
{
    return rawPath == "/socket.io" || rawPath == "/socket.io/";
}

} // namespace

RealtimeEndpoint::RealtimeEndpoint(EngineServer &engine, qint64 maxPayload, QObject *parent) :
    QObject(parent),
    m_engine(engine),
    m_maxPayload(maxPayload),
    m_wsServer(new QWebSocketServer(QStringLiteral("velmora-server"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_wsServer, &QWebSocketServer::newConnection, this, &RealtimeEndpoint::onNewWebSocket);
}

RealtimeEndpoint::~RealtimeEndpoint() = default;

void RealtimeEndpoint::handleRequest(const HttpRequest &request, HttpResponderPtr responder)
{
    if (!isEndpointPath(request.rawPath)) {
        responder->send(HttpResponse::text(404, QStringLiteral("Not found")));
        return;
    }
    m_engine.handlePolling(request.method, request.query, request.body, std::make_shared<HttpPollReply>(responder));
}

// Turns down a request with a body unless its sid names a session. A handshake GET has no body and
// passes.
HeadVerdict RealtimeEndpoint::inspectHead(const HttpRequest &head, qint64 bodyLength) const
{
    if (bodyLength > 0 && !m_engine.hasSession(head.query.queryItemValue(QStringLiteral("sid")).toLatin1()))
        return {0, HttpResponse::bytes(400, R"({"code":1,"message":"Session ID unknown"})", "application/json")};
    return {m_maxPayload, {}};
}

void RealtimeEndpoint::takeOverUpgrade(const HttpRequest &request, QTcpSocket *socket)
{
    socket->setParent(this);
    if (!isEndpointPath(request.rawPath) || !m_engine.acceptsWebSocket(request.query)) {
        // An upgrade comes with a bare socket and no responder, so the reply is written by hand.
        // disconnectFromHost lets pending bytes go out before it closes.
        socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    m_wsServer->handleConnection(socket);
}

void RealtimeEndpoint::onNewWebSocket()
{
    while (QWebSocket *socket = m_wsServer->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(quint64(m_maxPayload));
        auto peer = std::make_shared<WebSocketPeer>(socket);
        // The lambdas keep only this address, which the engine looks up and compares but does not
        // dereference, so a signal may arrive after the peer is destroyed.
        SocketPeer *raw = peer.get();
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { m_engine.webSocketText(raw, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, socket, [socket](const QByteArray &) { socket->close(); });
        connect(socket, &QWebSocket::disconnected, this, [this, raw, socket] {
            m_engine.webSocketClosed(raw);
            socket->deleteLater();
        });
        // Attached after the signals are connected, so a refusal that closes the socket still
        // reaches the disconnected handler and deletes it.
        m_engine.attachWebSocket(QUrlQuery(socket->requestUrl()), std::move(peer));
    }
}

} // namespace velmora::server::realtime
