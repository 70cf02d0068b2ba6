/*
 * Describes the demo plant's devices as JSON and loads them through the device store. Small
 * helpers build simulations, tags and devices; records() combines them into four devices, and
 * seedAll() creates the template first, then each device with its group and tags. The pump takes
 * its tags from the template, while the others get theirs one by one. All of it runs in one
 * transaction opened by seed().
 */
#include "scada-server/core/seed/demo_devices.h"

#include "scada-server/core/devices/device_store.h"

namespace velmora::server {

namespace {
QJsonObject simulated(const char *generator, double min, double max, qint64 periodMs)
{
    return {{QStringLiteral("generator"), QLatin1String(generator)},
            {QStringLiteral("min"), min},
            {QStringLiteral("max"), max},
            {QStringLiteral("periodMs"), double(periodMs)}};
}

// Floats are shown with two decimals, everything else with none. The unit is read as UTF-8 because
// it may hold a degree sign; read as Latin-1, its two bytes would turn into two characters. The
// other texts are plain ASCII.
QJsonObject tag(const char *key, const char *name, const char *type, const char *unit, QJsonObject simulation,
                bool writable = false)
{
    return {{QStringLiteral("key"), QLatin1String(key)},
            {QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("dataType"), QLatin1String(type)},
            {QStringLiteral("unit"), QString::fromUtf8(unit)},
            {QStringLiteral("decimalPlaces"), QLatin1String(type) == QLatin1String("float") ? 2 : 0},
            {QStringLiteral("writable"), writable},
            {QStringLiteral("simulation"), simulation}};
}

// Template tags carry a `key`; a device's tag id is its code, a dot and the key.
QJsonArray withIds(const QString &deviceCode, const QJsonArray &tags)
{
    QJsonArray out;
    for (const QJsonValue &t : tags) {
        // Works on a copy, so the template's tag list passed in for the pump stays without ids.
        QJsonObject record = t.toObject();
        record.insert(QStringLiteral("id"), QString(deviceCode + QLatin1Char('.') + record.value(QStringLiteral("key")).toString()));
        out.append(record);
    }
    return out;
}

// `templated` steers seedAll(): true means the tags come from the template, false that the tags
// listed here are created. The ids are filled in either way, so records() names the tags of every
// device.
QJsonObject device(const char *code, const char *name, const char *group, const QJsonArray &tags, bool templated = false)
{
    return {{QStringLiteral("deviceCode"), QLatin1String(code)},
            {QStringLiteral("deviceName"), QLatin1String(name)},
            {QStringLiteral("groupName"), QLatin1String(group)},
            {QStringLiteral("driver"), QStringLiteral("virtual")},
            {QStringLiteral("connection"), QJsonObject{{QStringLiteral("intervalMs"), 1000}}},
            {QStringLiteral("templated"), templated},
            {QStringLiteral("tags"), withIds(QLatin1String(code), tags)}};
}
} // namespace

// These tags carry keys but no ids, since a template belongs to no device. records() reads the
// same list for pump1, which gives ids such as pump1.pressure; renaming a key here changes those
// ids too.
QJsonObject DemoDevices::pumpTemplate()
{
    QJsonObject level = simulated("constant", 0, 10, 1000);
    return {{QStringLiteral("name"), QStringLiteral("Centrifugal pump")},
            {QStringLiteral("deviceType"), QStringLiteral("virtual")},
            {QStringLiteral("driver"), QStringLiteral("virtual")},
            {QStringLiteral("industry"), QStringLiteral("Water")},
            {QStringLiteral("category"), QStringLiteral("Pumps")},
            {QStringLiteral("description"), QStringLiteral("Pressure, flow, running state and run command")},
            {QStringLiteral("status"), QStringLiteral("published")},
            {QStringLiteral("tags"),
             QJsonArray{tag("pressure", "Outlet pressure", "float", "bar", simulated("sine", 2, 8, 20000)),
                        tag("flow", "Flow", "float", "m3/h", simulated("ramp", 0, 120, 30000)),
                        tag("running", "Running", "bool", "", simulated("boolean", 0, 1, 15000)),
                        tag("setpoint", "Pressure setpoint", "float", "bar", level, true),
                        tag("run", "Run command", "bool", "", simulated("constant", 0, 1, 1000), true)}}};
}

QJsonArray DemoDevices::records()
{
    // Two generators take a setting that simulated() does not cover, so it is added afterwards:
    // the step size for the walk, and the list of values 0 to 3 for the mixer's mode.
    QJsonObject walk = simulated("randomWalk", 0, 100, 1000);
    walk.insert(QStringLiteral("stepSize"), 2.5);
    QJsonObject mode = simulated("step", 0, 3, 8000);
    mode.insert(QStringLiteral("steps"), QJsonArray{0, 1, 2, 3});
    return {
        device("pump1", "Feed pump 1", "Pumping", pumpTemplate().value(QStringLiteral("tags")).toArray(), true),
        device("valve1", "Outlet valve 1", "Pumping",
               {tag("open", "Open", "bool", "", simulated("boolean", 0, 1, 24000)),
                tag("position", "Position", "float", "%", simulated("ramp", 0, 100, 24000))}),
        device("tank1", "Storage tank 1", "Storage",
               {tag("level", "Level", "float", "%", walk),
                tag("temperature", "Temperature", "float", "\u00b0C", simulated("sine", 15, 85, 60000))}),
        device("mixer", "Mixer", "Process",
               {tag("mode", "Mode", "int", "", mode), tag("speed", "Speed", "int", "rpm", simulated("sine", 0, 1500, 40000))}),
    };
}

// The template and earlier devices are already written when a later one fails, hence one
// transaction around the whole load.
Status DemoDevices::seed(DeviceStore &store, const QString &projectId)
{
    return store.db.transaction([&] { return seedAll(store, projectId); });
}

Status DemoDevices::seedAll(DeviceStore &store, const QString &projectId)
{
    // Created first, because the pump needs the template's id.
    Outcome<QJsonObject> pump = store.templates.create(pumpTemplate());
    if (!pump)
        return Status::failure(pump.error().message);
    // JSON numbers come back as doubles. Going through qint64 gives plain digits: 1234567 becomes
    // "1234567", whereas formatting the double directly would give "1.23457e+06".
    const QString templateId = QString::number(qint64(pump.value().value(QStringLiteral("id")).toDouble()));
    // Group name to the id it got on creation. Four records share three groups: pump1 creates
    // "Pumping" and valve1 finds it here, so no group is created twice.
    QHash<QString, QJsonValue> groups;
    for (const QJsonValue &r : records()) {
        const QJsonObject record = r.toObject();
        const QString groupName = record.value(QStringLiteral("groupName")).toString();
        if (!groups.contains(groupName)) {
            Outcome<QJsonObject> group = store.groups.create(projectId, {{QStringLiteral("name"), groupName}});
            if (!group)
                return Status::failure(group.error().message);
            groups.insert(groupName, group.value().value(QStringLiteral("id")));
        }
        QJsonObject body = record;
        // The record names its group only by text; the id is known only now, so it is added to a
        // copy.
        body.insert(QStringLiteral("groupId"), groups.value(groupName));
        Outcome<QJsonObject> made = store.devices.create(projectId, body, QStringLiteral("demo"));
        if (!made)
            return Status::failure(made.error().message);
        const QString deviceId = QString::number(qint64(made.value().value(QStringLiteral("id")).toDouble()));
        // Applying the template takes the place of the tag loop below. The `continue` matters,
        // since the record lists the same tags and they would otherwise be created a second time.
        if (record.value(QStringLiteral("templated")).toBool()) {
            if (Outcome<QJsonObject> applied = store.templateService.apply(projectId, deviceId, templateId); !applied)
                return Status::failure(applied.error().message);
            continue;
        }
        for (const QJsonValue &t : record.value(QStringLiteral("tags")).toArray()) {
            // The tag record already holds its full id, such as tank1.level, from withIds().
            if (Outcome<QJsonObject> added = store.tags.create(deviceId, t.toObject()); !added)
                return Status::failure(added.error().message);
        }
    }
    return {};
}

} // namespace velmora::server
