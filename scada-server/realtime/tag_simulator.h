#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::server::realtime {

struct SimTag
{
    QString id;
    QString name;
    QString dataType = QStringLiteral("float"); // "float", "int", "bool"
    QString unit;
    int decimalPlaces = 2;
    // "sine", "ramp", "randomWalk", "step", "boolean", "constant"
    QString generator = QStringLiteral("sine");
    double min = 0;
    double max = 100;
    qint64 periodMs = 10000;
    double stepSize = 1;
    QJsonArray steps;         // values cycled by "step"
    qint64 intervalMs = 1000; // how often a new value is produced
    bool writable = false;

    static Result<SimTag> fromJSON(const QJsonObject &object);
    QJsonObject toJSON() const;
};

struct SimDevice
{
    QString id;
    QString projectId;
    QString code;
    QString name;
    QString status = QStringLiteral("online");
    QList<SimTag> tags;

    static Result<SimDevice> fromJSON(const QJsonObject &object);
    QJsonObject toJSON(bool withTags) const;
};

struct SimSample
{
    QString tagId;
    QString tagName;
    QString deviceId;
    QString projectId;
    QJsonValue value;
    QString quality;
    qint64 timestamp = 0;
    int decimalPlaces = 2;
};

struct DeviceStatusChange
{
    QString deviceId;
    QString projectId;
    QString fromStatus;
    QString toStatus;
    QString errorMessage;
    qint64 timestamp = 0;
};

// Simulated devices and their tags. Values come from simple generators at
// each tag's own rate; time and randomness are given by the caller.
class TagSimulator
{
public:
    using Random = std::function<double()>; // [0, 1)

    explicit TagSimulator(Random random);

    Status addDevice(SimDevice device);
    // Config: {"devices": [...]}; a bad entry fails the whole load, nothing half-loaded.
    Status load(const QJsonObject &config);
    // Makes `devices` the simulated ones. Tags that stay keep their state (a held written
    // value stays held); a device whose tag id is already taken is left out and named in the answer.
    QStringList replaceDevices(const QList<SimDevice> &devices);
    // The demo plant's limit alarms ({"alarmRules": [...]}) on its tank level and pump pressure.
    static QJsonObject demoAlarmRules();
    // For benchmarks: one device whose tags each change every tick, with phases spread out.
    static SimDevice benchDevice(const QString &projectId, const QStringList &tagIds);

    // Values of every tag whose interval has elapsed by `nowMs`.
    QList<SimSample> advance(qint64 nowMs);
    // Latest values of the given tags (those that have one).
    QList<SimSample> latest(const QStringList &tagIds) const;

    // Applies a control write to a writable tag; the new value is held.
    Result<SimSample> write(const QString &tagId, const QJsonValue &value, qint64 nowMs);
    std::optional<DeviceStatusChange> setDeviceStatus(const QString &deviceId, const QString &status,
                                                      const QString &errorMessage, qint64 nowMs);

    QList<SimDevice> devices(const QString &projectId) const;
    const QList<SimDevice> &allDevices() const { return m_devices; }
    const SimDevice *device(const QString &projectId, const QString &deviceId) const;
    const SimTag *tag(const QString &tagId) const;
    QString deviceOfTag(const QString &tagId) const { return m_tagDevice.value(tagId); }

private:
    struct TagState
    {
        QJsonValue value;
        qint64 lastProduced = -1;
        bool held = false;
        double walk = 0;
        bool walkStarted = false;
    };
    QJsonValue generate(const SimTag &tag, TagState &state, qint64 nowMs);
    SimSample sample(const SimTag &tag, const TagState &state, qint64 nowMs) const;

    Random m_random;
    QList<SimDevice> m_devices;
    QHash<QString, QString> m_tagDevice; // tag id -> device id
    QHash<QString, TagState> m_state;
};

} // namespace velmora::server::realtime
