#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace velmora::realtime {

// Engine.IO revision 4 packets (text only; this system sends no binary).
enum class EnginePacketType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6',
};

struct EnginePacket
{
    EnginePacketType type = EnginePacketType::Noop;
    QByteArray data;
};

// Long-polling payloads join packets with the record separator 0x1e.
constexpr char ENGINE_RECORD_SEPARATOR = '\x1e';

QByteArray encodeEnginePacket(EnginePacketType type, QByteArrayView data = {});
Result<EnginePacket> decodeEnginePacket(QByteArrayView bytes);
// Same, reusing the buffer of a whole received frame instead of copying it.
Result<EnginePacket> decodeEnginePacket(QByteArray &&bytes);

// Splits a polling payload. A malformed packet fails the whole payload: the
// transport is then closed rather than half-read.
Result<std::vector<EnginePacket>> decodeEnginePayload(QByteArrayView payload);

// Joins encoded packets into payloads no larger than `maxPayload` bytes each
// (a single packet larger than the limit goes alone).
std::vector<QByteArray> encodeEnginePayloads(const std::vector<QByteArray> &encodedPackets, qint64 maxPayload);

// The open packet's JSON.
struct EngineHandshake
{
    QByteArray sid;
    QStringList upgrades;
    int pingInterval = 25000;
    int pingTimeout = 20000;
    qint64 maxPayload = 1000000;
};
Result<EngineHandshake> parseEngineHandshake(QByteArrayView json);
QByteArray encodeEngineHandshake(const EngineHandshake &handshake);

} // namespace velmora::realtime
