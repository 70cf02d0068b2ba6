#pragma once

#include "protocol/engineio_packet.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace velmora::realtime {

// One Engine.IO transport (long-polling or WebSocket). It only moves packets;
// the handshake, heartbeat and upgrade live in EngineClient.
class EngineTransport : public QObject
{
public:
    struct Handlers
    {
        std::function<void()> onOpen;
        std::function<void(EnginePacket &&)> onPacket;
        std::function<void(const QString &)> onError;
        std::function<void(const QString &)> onClose;
    };

    using QObject::QObject;
    virtual QString name() const = 0;
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // `url` carries EIO, transport and (after the handshake) sid.
    virtual void open(const QUrl &url) = 0;
    virtual void setSid(const QByteArray &sid) = 0;
    virtual void setMaxPayload(qint64 bytes) { m_maxPayload = bytes; }
    virtual void send(std::vector<QByteArray> encodedPackets) = 0;
    // Stops reading and writing once in-flight requests end; used before an upgrade.
    virtual void pause(std::function<void()> onPaused) = 0;
    virtual void close() = 0;

protected:
    Handlers m_handlers;
    qint64 m_maxPayload = 1000000;
};

// Request headers the transports add to every request (cookies come from the jar).
struct TransportOptions
{
    QNetworkAccessManager *network = nullptr; // shared; carries the cookie jar
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    qint64 maxReceiveBytes = 100 * 1024 * 1024; // refuse absurd polling replies
};

std::unique_ptr<EngineTransport> createPollingTransport(const TransportOptions &options, QObject *parent = nullptr);
std::unique_ptr<EngineTransport> createWebSocketTransport(const TransportOptions &options, QObject *parent = nullptr);

} // namespace velmora::realtime
