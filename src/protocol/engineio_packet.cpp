/*
 * Turns Engine.IO packets, long-polling payloads and the opening handshake into bytes and back. A
 * packet is one type character followed by its data, so decoding checks that character and hands
 * on the rest. A payload is a run of such packets with separators between them: the splitter
 * passes each piece to the packet decoder, while the joiner takes packets that are already
 * encoded. Nothing here keeps state, and bad input comes back as a failed Result with a short
 * reason.
 */
#include "protocol/engineio_packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::realtime {

QByteArray encodeEnginePacket(EnginePacketType type, QByteArrayView data)
{
    QByteArray out;
    out.reserve(1 + data.size());
    out.append(char(type));
    out.append(data);
    return out;
}

Result<EnginePacket> decodeEnginePacket(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return Result<EnginePacket>::failure(QStringLiteral("empty packet"));
    const char code = bytes.front();
    // The type codes run from '0' to '6' without a gap, so this check is enough for the cast below
    // to give a named enum value.
    if (code < '0' || code > '6')
        return Result<EnginePacket>::failure(QStringLiteral("unknown packet type"));
    return EnginePacket{EnginePacketType(code), bytes.sliced(1).toByteArray()};
}

Result<EnginePacket> decodeEnginePacket(QByteArray &&bytes)
{
    if (bytes.isEmpty())
        return Result<EnginePacket>::failure(QStringLiteral("empty packet"));
    // Has to be read before the remove below, which drops this byte from the buffer.
    const char code = bytes.front();
    if (code < '0' || code > '6')
        return Result<EnginePacket>::failure(QStringLiteral("unknown packet type"));
    bytes.remove(0, 1); // moves the start of the buffer; nothing is copied
    return EnginePacket{EnginePacketType(code), std::move(bytes)};
}

Result<std::vector<EnginePacket>> decodeEnginePayload(QByteArrayView payload)
{
    std::vector<EnginePacket> packets;
    qsizetype start = 0;
    // With <= an empty last piece is still decoded, so an empty payload or one ending in a
    // separator fails as an empty packet. For "2", separator, "3" (3 bytes) the pieces start at 0
    // and 2, then start = 4 ends the loop.
    while (start <= payload.size()) {
        qsizetype end = payload.indexOf(ENGINE_RECORD_SEPARATOR, start);
        if (end < 0)
            end = payload.size();
        auto packet = decodeEnginePacket(payload.sliced(start, end - start));
        if (!packet)
            return Result<std::vector<EnginePacket>>::failure(packet.error());
        packets.push_back(packet.takeValue());
        start = end + 1;
    }
    return packets;
}

std::vector<QByteArray> encodeEnginePayloads(const std::vector<QByteArray> &encodedPackets, qint64 maxPayload)
{
    std::vector<QByteArray> payloads;
    QByteArray current;
    for (const QByteArray &packet : encodedPackets) {
        // Counts the separator too. With a limit of 10 and packets of 4, 5 and 3 bytes, 4 + 1 + 5
        // = 10 still fits but 10 + 1 + 3 = 14 does not, which gives payloads of 10 and 3 bytes.
        const qint64 grown = current.size() + (current.isEmpty() ? 0 : 1) + packet.size();
        if (!current.isEmpty() && grown > maxPayload) {
            payloads.push_back(std::move(current));
            current = QByteArray();
        }
        if (!current.isEmpty())
            current.append(ENGINE_RECORD_SEPARATOR);
        current.append(packet);
    }
    if (!current.isEmpty())
        payloads.push_back(std::move(current));
    return payloads;
}

Result<EngineHandshake> parseEngineHandshake(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (!doc.isObject())
        return Result<EngineHandshake>::failure(QStringLiteral("invalid handshake"));
    const QJsonObject object = doc.object();
    EngineHandshake handshake;
    handshake.sid = object.value(QLatin1String("sid")).toString().toUtf8();
    if (handshake.sid.isEmpty())
        return Result<EngineHandshake>::failure(QStringLiteral("handshake without sid"));
    for (const QJsonValue &upgrade : object.value(QLatin1String("upgrades")).toArray())
        handshake.upgrades.append(upgrade.toString());
    // A missing or non-numeric field keeps the default from EngineHandshake; sid alone is
    // required.
    handshake.pingInterval = object.value(QLatin1String("pingInterval")).toInt(handshake.pingInterval);
    handshake.pingTimeout = object.value(QLatin1String("pingTimeout")).toInt(handshake.pingTimeout);
    handshake.maxPayload = qint64(object.value(QLatin1String("maxPayload")).toDouble(double(handshake.maxPayload)));
    return handshake;
}

QByteArray encodeEngineHandshake(const EngineHandshake &handshake)
{
    QJsonObject object{
        {QStringLiteral("sid"), QString::fromUtf8(handshake.sid)},
        {QStringLiteral("upgrades"), QJsonArray::fromStringList(handshake.upgrades)},
        {QStringLiteral("pingInterval"), handshake.pingInterval},
        {QStringLiteral("pingTimeout"), handshake.pingTimeout},
        {QStringLiteral("maxPayload"), double(handshake.maxPayload)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace velmora::realtime
