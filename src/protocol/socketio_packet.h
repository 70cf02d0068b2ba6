#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::realtime {

// Socket.IO revision 5 packets carried inside Engine.IO messages.
enum class SocketPacketType : char {
    Connect = '0',
    Disconnect = '1',
    Event = '2',
    Ack = '3',
    ConnectError = '4',
    BinaryEvent = '5',
    BinaryAck = '6',
};

struct SocketPacket
{
    SocketPacketType type = SocketPacketType::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    // Connect/ConnectError: an object (or nothing); Event/Ack: the argument array.
    QJsonValue data;
};

QByteArray encodeSocketPacket(const SocketPacket &packet);
// Binary packets are refused: nothing on this channel carries attachments.
Result<SocketPacket> decodeSocketPacket(QByteArrayView bytes);

// Convenience for the common event form: [name, payload].
SocketPacket makeEventPacket(const QString &nsp, const QString &event, const QJsonValue &payload,
                             std::optional<qint64> ackId = std::nullopt);

} // namespace velmora::realtime
