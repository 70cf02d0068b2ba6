/*
 * Produces simulated tag values over time and accepts writes to them. Devices enter through
 * addDevice, load or replaceDevices; advance then walks the tags, asks generate for a value when a
 * tag's interval has passed and wraps it with sample. m_devices holds the definitions, m_tagDevice
 * maps a tag id to its device, and m_state keeps the last value per tag, so tag ids must be unique
 * across devices. A written value is held: advance then repeats it instead of generating.
 */
#include "scada-server/realtime/tag_simulator.h"

#include <QSet>

#include <cmath>
#include <numbers>

namespace velmora::server::realtime {

namespace {

// generate branches on these names and treats one it doesn't know as constant, so a new entry here
// needs its own branch there.
const QStringList GENERATORS{QStringLiteral("sine"), QStringLiteral("ramp"),    QStringLiteral("randomWalk"),
                             QStringLiteral("step"), QStringLiteral("boolean"), QStringLiteral("constant")};
const QStringList DATA_TYPES{QStringLiteral("float"), QStringLiteral("int"), QStringLiteral("bool")};
constexpr qint64 MIN_INTERVAL_MS = 10;

QString idText(const QJsonValue &value)
{
    // Brings numeric and textual ids to one form: the number 42 and the text "42" both become the
    // text 42. Other types give an empty text, which the callers refuse.
    return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
}

} // namespace

Result<SimTag> SimTag::fromJSON(const QJsonObject &o)
{
    using R = Result<SimTag>;
    SimTag tag;
    tag.id = idText(o.value(QLatin1String("id")));
    if (tag.id.isEmpty())
        return R::failure(QStringLiteral("tag without id"));
    tag.name = o.value(QLatin1String("name")).toString(tag.id);
    tag.dataType = o.value(QLatin1String("dataType")).toString(tag.dataType);
    tag.unit = o.value(QLatin1String("unit")).toString();
    tag.decimalPlaces = std::clamp(o.value(QLatin1String("decimalPlaces")).toInt(2), 0, 10);
    tag.generator = o.value(QLatin1String("generator")).toString(tag.generator);
    tag.min = o.value(QLatin1String("min")).toDouble(tag.min);
    tag.max = o.value(QLatin1String("max")).toDouble(tag.max);
    tag.periodMs = qint64(o.value(QLatin1String("periodMs")).toDouble(double(tag.periodMs)));
    tag.stepSize = o.value(QLatin1String("stepSize")).toDouble(tag.stepSize);
    tag.steps = o.value(QLatin1String("steps")).toArray();
    tag.intervalMs = qint64(o.value(QLatin1String("intervalMs")).toDouble(double(tag.intervalMs)));
    tag.writable = o.value(QLatin1String("writable")).toBool();
    if (!GENERATORS.contains(tag.generator))
        return R::failure(QStringLiteral("tag %1: unknown generator \"%2\"").arg(tag.id, tag.generator));
    if (!DATA_TYPES.contains(tag.dataType))
        return R::failure(QStringLiteral("tag %1: unknown data type \"%2\"").arg(tag.id, tag.dataType));
    // Written as a negated >= so that a NaN limit fails as well; equal limits pass.
    if (!(tag.max >= tag.min) || !std::isfinite(tag.min) || !std::isfinite(tag.max))
        return R::failure(QStringLiteral("tag %1: min must not exceed max").arg(tag.id));
    // generate divides by periodMs, so zero must not get through. An interval of 10 passes and 9
    // is refused.
    if (tag.periodMs <= 0 || tag.intervalMs < MIN_INTERVAL_MS)
        return R::failure(QStringLiteral("tag %1: period and interval must be positive (interval at least %2 ms)")
                              .arg(tag.id)
                              .arg(MIN_INTERVAL_MS));
    if (tag.generator == QLatin1String("step") && tag.steps.isEmpty())
        return R::failure(QStringLiteral("tag %1: step generator without steps").arg(tag.id));
    return tag;
}

QJsonObject SimTag::toJSON() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("dataType"), dataType},
                       {QStringLiteral("unit"), unit},
                       {QStringLiteral("decimalPlaces"), decimalPlaces},
                       {QStringLiteral("writable"), writable}};
}

Result<SimDevice> SimDevice::fromJSON(const QJsonObject &o)
{
    using R = Result<SimDevice>;
    SimDevice device;
    device.id = idText(o.value(QLatin1String("id")));
    device.projectId = idText(o.value(QLatin1String("projectId")));
    if (device.id.isEmpty() || device.projectId.isEmpty())
        return R::failure(QStringLiteral("device without id or projectId"));
    device.code = o.value(QLatin1String("deviceCode")).toString(device.id);
    device.name = o.value(QLatin1String("deviceName")).toString(device.code);
    device.status = o.value(QLatin1String("status")).toString(device.status);
    for (const QJsonValue &t : o.value(QLatin1String("tags")).toArray()) {
        auto tag = SimTag::fromJSON(t.toObject());
        // One bad tag fails the whole device here, whereas StoreSimulation::fromRecord leaves out
        // just that tag.
        if (!tag)
            return R::failure(QStringLiteral("device %1: %2").arg(device.id, tag.error()));
        device.tags.append(tag.takeValue());
    }
    return device;
}

QJsonObject SimDevice::toJSON(bool withTags) const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("projectId"), projectId},
                  {QStringLiteral("deviceCode"), code},
                  {QStringLiteral("deviceName"), name},
                  {QStringLiteral("status"), status}};
    if (withTags) {
        QJsonArray list;
        for (const SimTag &tag : tags)
            list.append(tag.toJSON());
        o.insert(QStringLiteral("tags"), list);
    }
    return o;
}

TagSimulator::TagSimulator(Random random) : m_random(std::move(random)) {}

Status TagSimulator::addDevice(SimDevice device)
{
    for (const SimDevice &existing : std::as_const(m_devices)) {
        if (existing.id == device.id)
            return Status::failure(QStringLiteral("duplicate device id %1").arg(device.id));
    }
    QSet<QString> seen;
    // All ids are checked before the first one is registered, so a refusal leaves the simulator
    // unchanged. m_tagDevice catches a clash with another device, seen one within this device.
    for (const SimTag &tag : std::as_const(device.tags)) {
        if (m_tagDevice.contains(tag.id) || seen.contains(tag.id))
            return Status::failure(QStringLiteral("duplicate tag id %1").arg(tag.id));
        seen.insert(tag.id);
    }
    for (const SimTag &tag : std::as_const(device.tags))
        m_tagDevice.insert(tag.id, device.id);
    m_devices.append(std::move(device));
    return Status();
}

Status TagSimulator::load(const QJsonObject &config)
{
    QList<SimDevice> parsed;
    for (const QJsonValue &d : config.value(QLatin1String("devices")).toArray()) {
        auto device = SimDevice::fromJSON(d.toObject());
        if (!device)
            return Status::failure(device.error());
        parsed.append(device.takeValue());
    }
    // Devices are added to a copy that already holds the present ones, and the copy is taken over
    // only when all were accepted, so a config with one duplicate changes nothing. m_state isn't
    // touched, and running tags carry on.
    TagSimulator trial(m_random);
    trial.m_devices = m_devices;
    trial.m_tagDevice = m_tagDevice;
    for (SimDevice &device : parsed) {
        if (Status s = trial.addDevice(device); !s)
            return s;
    }
    m_devices = std::move(trial.m_devices);
    m_tagDevice = std::move(trial.m_tagDevice);
    return Status();
}

QStringList TagSimulator::replaceDevices(const QList<SimDevice> &devices)
{
    // Unlike load, this starts from an empty set and skips a refused device while keeping the
    // rest; of two that share a device id or a tag id, the earlier stays.
    TagSimulator next(m_random);
    QStringList refused;
    for (const SimDevice &device : devices) {
        if (Status added = next.addDevice(device); !added)
            refused.append(QStringLiteral("%1: %2").arg(device.id, added.error()));
    }
    // State follows the tag id: a tag that is still present keeps its written value, walk position
    // and interval timing, while one that disappeared starts afresh if it returns later.
    QHash<QString, TagState> kept;
    for (auto it = next.m_tagDevice.cbegin(); it != next.m_tagDevice.cend(); ++it) {
        if (m_state.contains(it.key()))
            kept.insert(it.key(), m_state.value(it.key()));
    }
    m_devices = std::move(next.m_devices);
    m_tagDevice = std::move(next.m_tagDevice);
    m_state = std::move(kept);
    return refused;
}

QJsonObject TagSimulator::demoAlarmRules()
{
    return QJsonObject{{QStringLiteral("alarmRules"),
                        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("rule-tank-high")},
                                               {QStringLiteral("name"), QStringLiteral("Tank level high")},
                                               {QStringLiteral("tagId"), QStringLiteral("tank1.level")},
                                               {QStringLiteral("op"), QStringLiteral(">")},
                                               {QStringLiteral("limit"), 90},
                                               {QStringLiteral("level"), QStringLiteral("critical")},
                                               {QStringLiteral("message"), QStringLiteral("Tank 1 level above 90 %")}},
                                   QJsonObject{{QStringLiteral("id"), QStringLiteral("rule-pressure-high")},
                                               {QStringLiteral("name"), QStringLiteral("Outlet pressure high")},
                                               {QStringLiteral("tagId"), QStringLiteral("pump1.pressure")},
                                               {QStringLiteral("op"), QStringLiteral(">")},
                                               {QStringLiteral("limit"), 7.5},
                                               {QStringLiteral("level"), QStringLiteral("warning")},
                                               {QStringLiteral("message"),
                                                QStringLiteral("Pump 1 outlet pressure above 7.5 bar")}}}}};
}

SimDevice TagSimulator::benchDevice(const QString &projectId, const QStringList &tagIds)
{
    SimDevice device;
    device.id = QStringLiteral("dev-bench");
    device.projectId = projectId;
    device.code = QStringLiteral("bench");
    device.name = QStringLiteral("Bench device");
    for (qsizetype i = 0; i < tagIds.size(); ++i) {
        SimTag tag;
        tag.id = tagIds[i];
        tag.name = tagIds[i];
        // % and * bind from left to right, so periods run from 5000 ms at index 0 to 14600 at
        // index 96 and start over at 97; neighbouring tags therefore move at different speeds.
        tag.periodMs = 5000 + i % 97 * 100;
        tag.intervalMs = MIN_INTERVAL_MS * 10;
        device.tags.append(tag);
    }
    return device;
}

QJsonValue TagSimulator::generate(const SimTag &tag, TagState &state, qint64 nowMs)
{
    // Phase is the position within the current period, from 0 up to but not including 1, and cycle
    // counts whole periods. With periodMs 10000 and nowMs 12500 they are 0.25 and 1: for limits 0
    // and 100 a sine stands at 100 and a ramp at 25, a boolean is true, and a list of two or more
    // steps gives its second entry. These depend on the clock alone, not on earlier calls.
    const double phase = double(nowMs % tag.periodMs) / double(tag.periodMs);
    const qint64 cycle = nowMs / tag.periodMs;
    double number = 0;
    if (tag.generator == QLatin1String("sine")) {
        number = (tag.min + tag.max) / 2 + (tag.max - tag.min) / 2 * std::sin(2 * std::numbers::pi * phase);
    } else if (tag.generator == QLatin1String("ramp")) {
        number = tag.min + (tag.max - tag.min) * phase;
    } else if (tag.generator == QLatin1String("randomWalk")) {
        // The first call draws a starting point from the range; that call and later ones then add
        // a random move. A draw of 0.75 with stepSize 4 moves by +2, and the clamp stops the walk
        // at min and max.
        if (!state.walkStarted) {
            state.walk = tag.min + (tag.max - tag.min) * m_random();
            state.walkStarted = true;
        }
        state.walk = std::clamp(state.walk + (2 * m_random() - 1) * tag.stepSize, tag.min, tag.max);
        number = state.walk;
    } else if (tag.generator == QLatin1String("step")) {
        return tag.steps.at(int(cycle % tag.steps.size()));
    } else if (tag.generator == QLatin1String("boolean")) {
        return cycle % 2 == 1;
    } else {
        number = tag.min;
    }
    if (tag.dataType == QLatin1String("bool"))
        return number != 0;
    if (tag.dataType == QLatin1String("int"))
        return double(std::llround(number));
    return number;
}

SimSample TagSimulator::sample(const SimTag &tag, const TagState &state, qint64 nowMs) const
{
    // The owning device is looked up on each call, so a status change shows in the quality of the
    // next sample. latest passes the time of production as nowMs, which keeps the timestamp that
    // of the value.
    const QString deviceId = m_tagDevice.value(tag.id);
    QString projectId;
    QString quality = QStringLiteral("good");
    for (const SimDevice &device : m_devices) {
        if (device.id == deviceId) {
            projectId = device.projectId;
            // A device that is not online delivers values nobody should trust.
            if (device.status != QLatin1String("online"))
                quality = QStringLiteral("bad");
        }
    }
    return SimSample{tag.id, tag.name, deviceId, projectId, state.value, quality, nowMs, tag.decimalPlaces};
}

QList<SimSample> TagSimulator::advance(qint64 nowMs)
{
    QList<SimSample> out;
    for (const SimDevice &device : std::as_const(m_devices)) {
        for (const SimTag &tag : device.tags) {
            TagState &state = m_state[tag.id];
            // A negative lastProduced marks a tag that hasn't produced yet, so it is due at once.
            // Time counts from the last actual output: with intervalMs 250 and calls every 100 ms,
            // values come at 0, 300 and 600.
            if (state.lastProduced >= 0 && nowMs - state.lastProduced < tag.intervalMs)
                continue;
            state.lastProduced = nowMs;
            if (!state.held)
                state.value = generate(tag, state, nowMs);
            out.append(sample(tag, state, nowMs));
        }
    }
    return out;
}

QList<SimSample> TagSimulator::latest(const QStringList &tagIds) const
{
    QList<SimSample> out;
    for (const QString &id : tagIds) {
        const SimTag *t = tag(id);
        auto it = m_state.constFind(id);
        // Unknown tags and those without a value yet are skipped, so the result can be shorter
        // than tagIds and has to be matched by tag id, not by position.
        if (t && it != m_state.cend() && !it->value.isUndefined())
            out.append(sample(*t, *it, it->lastProduced));
    }
    return out;
}

Result<SimSample> TagSimulator::write(const QString &tagId, const QJsonValue &value, qint64 nowMs)
{
    using R = Result<SimSample>;
    const SimTag *t = tag(tagId);
    if (!t)
        return R::failure(QStringLiteral("Tag not found: %1").arg(tagId));
    if (!t->writable)
        return R::failure(QStringLiteral("Tag is read-only: %1").arg(tagId));
    QJsonValue accepted(QJsonValue::Undefined);
    if (t->dataType == QLatin1String("bool")) {
        if (value.isBool())
            accepted = value;
        else if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
            accepted = value.toDouble() != 0;
    } else if (value.isDouble() && std::isfinite(value.toDouble())) {
        // Rounding precedes the range check: on an int tag with max 10, 10.4 is stored as 10,
        // while 10.6 becomes 11 and is refused.
        const double number = t->dataType == QLatin1String("int") ? double(std::llround(value.toDouble()))
                                                                  : value.toDouble();
        if (number >= t->min && number <= t->max)
            accepted = number;
        else
            return R::failure(QStringLiteral("Value out of range [%1, %2]").arg(t->min).arg(t->max));
    }
    if (accepted.isUndefined())
        return R::failure(QStringLiteral("Value does not fit the tag's type %1").arg(t->dataType));
    TagState &state = m_state[tagId];
    state.value = accepted;
    state.held = true;
    // Restarts the interval, so advance repeats the value a full intervalMs after the write rather
    // than at the next tick.
    state.lastProduced = nowMs;
    return sample(*t, state, nowMs);
}

std::optional<DeviceStatusChange> TagSimulator::setDeviceStatus(const QString &deviceId, const QString &status,
                                                                const QString &errorMessage, qint64 nowMs)
{
    for (SimDevice &device : m_devices) {
        // An unknown device and an unchanged status both end in nullopt, so a caller gets a change
        // only when there is something to announce.
        if (device.id != deviceId || device.status == status)
            continue;
        // Built before the assignment because it carries the old status.
        DeviceStatusChange change{deviceId, device.projectId, device.status, status, errorMessage, nowMs};
        device.status = status;
        return change;
    }
    return std::nullopt;
}

QList<SimDevice> TagSimulator::devices(const QString &projectId) const
{
    QList<SimDevice> out;
    for (const SimDevice &device : m_devices) {
        if (device.projectId == projectId)
            out.append(device);
    }
    return out;
}

// Both ids must match, so a device of another project looks like a missing one. The pointer leads
// into m_devices and is valid only until the devices next change.
const SimDevice *TagSimulator::device(const QString &projectId, const QString &deviceId) const
{
    for (const SimDevice &device : m_devices) {
        if (device.id == deviceId && device.projectId == projectId)
            return &device;
    }
    return nullptr;
}

// Takes no project, so a caller that serves one project has to compare it itself. The pointer has
// the same short life as the one from device.
const SimTag *TagSimulator::tag(const QString &tagId) const
{
    const QString deviceId = m_tagDevice.value(tagId);
    for (const SimDevice &device : m_devices) {
        if (device.id != deviceId)
            continue;
        for (const SimTag &t : device.tags) {
            if (t.id == tagId)
                return &t;
        }
    }
    return nullptr;
}

} // namespace velmora::server::realtime
