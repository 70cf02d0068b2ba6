/*
 * Writes and reads the text form of Socket.IO packets: a type digit, an optional namespace ended
 * by a comma, an optional acknowledgement id, then optional JSON. The decoder walks these parts
 * from left to right with one position, each part moving it on if present. Once the text is read,
 * it checks that the data has the shape its packet type needs, so callers can rely on an event's
 * first argument being its name.
 */
#include "protocol/socketio_packet.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::realtime {

namespace {

// QJsonDocument holds an array or an object, so null, undefined and plain scalars are written as
// no data.
QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return {};
}

} // namespace

QByteArray encodeSocketPacket(const SocketPacket &packet)
{
    QByteArray out;
    out.append(char(packet.type));
    // The default namespace is left out on the wire. An event for "/terminal" with id 12 and data
    // ["a"] becomes 2/terminal,12["a"], and the same event for "/" becomes 212["a"].
    if (!packet.nsp.isEmpty() && packet.nsp != QLatin1String("/")) {
        out.append(packet.nsp.toUtf8());
        out.append(',');
    }
    if (packet.id)
        out.append(QByteArray::number(*packet.id));
    out.append(encodeJson(packet.data));
    return out;
}

Result<SocketPacket> decodeSocketPacket(QByteArrayView bytes)
{
    using R = Result<SocketPacket>;
    if (bytes.isEmpty())
        return R::failure(QStringLiteral("empty socket packet"));
    const char code = bytes.front();
    if (code < '0' || code > '6')
        return R::failure(QStringLiteral("unknown socket packet type"));
    SocketPacket packet;
    packet.type = SocketPacketType(code);
    if (packet.type == SocketPacketType::BinaryEvent || packet.type == SocketPacketType::BinaryAck)
        return R::failure(QStringLiteral("binary packets are not supported"));

    qsizetype pos = 1;
    if (pos < bytes.size() && bytes[pos] == '/') {
        const qsizetype comma = bytes.indexOf(',', pos);
        // Without a comma the namespace runs to the end of the packet, leaving no id or data to
        // read.
        const qsizetype end = comma < 0 ? bytes.size() : comma;
        packet.nsp = QString::fromUtf8(bytes.sliced(pos, end - pos));
        pos = comma < 0 ? bytes.size() : comma + 1;
    }
    qsizetype digitsEnd = pos;
    while (digitsEnd < bytes.size() && bytes[digitsEnd] >= '0' && bytes[digitsEnd] <= '9')
        ++digitsEnd;
    if (digitsEnd > pos) {
        // Fifteen digits fit well within a qint64, so the conversion below cannot overflow.
        if (digitsEnd - pos > 15)
            return R::failure(QStringLiteral("acknowledgement id too long"));
        packet.id = bytes.sliced(pos, digitsEnd - pos).toByteArray().toLongLong();
        pos = digitsEnd;
    }
    if (pos < bytes.size()) {
        // fromRawData: the JSON parser reads the received bytes in place.
        const QByteArrayView json = bytes.sliced(pos);
        QJsonParseError error;
        // The raw bytes need to stay valid just for this call, since the parsed document does not
        // refer to them afterwards.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
        if (error.error != QJsonParseError::NoError)
            return R::failure(QStringLiteral("invalid JSON in socket packet: ") + error.errorString());
        packet.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    // A packet without JSON still has null data here: that is accepted for a connect but refused
    // for an event or an acknowledgement.
    switch (packet.type) {
    case SocketPacketType::Event:
        if (!packet.data.isArray() || packet.data.toArray().isEmpty() || !packet.data.toArray().first().isString())
            return R::failure(QStringLiteral("event without a name"));
        break;
    case SocketPacketType::Ack:
        if (!packet.id || !packet.data.isArray())
            return R::failure(QStringLiteral("malformed acknowledgement"));
        break;
    case SocketPacketType::Connect:
    case SocketPacketType::ConnectError:
        if (!packet.data.isNull() && !packet.data.isUndefined() && !packet.data.isObject())
            return R::failure(QStringLiteral("connect payload must be an object"));
        break;
    default:
        break;
    }
    return packet;
}

SocketPacket makeEventPacket(const QString &nsp, const QString &event, const QJsonValue &payload,
                             std::optional<qint64> ackId)
{
    QJsonArray args{event};
    // Undefined means no argument, giving [event]; a null payload is a real argument and gives
    // [event, null].
    if (!payload.isUndefined())
        args.append(payload);
    return SocketPacket{SocketPacketType::Event, nsp, ackId, args};
}

} // namespace velmora::realtime
