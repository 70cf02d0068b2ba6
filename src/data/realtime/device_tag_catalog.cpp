/*
 * Collects a project's devices with their tags and delivers them in a single callback. One request
 * lists the devices, then one request per device fetches its tags, and a shared Pending object
 * holds the groups and counts the open replies. If the list fails, the whole call fails; if one
 * device fails, only its group carries the error and the others are still delivered.
 */
#include "data/realtime/device_tag_catalog.h"

namespace velmora::realtime {

namespace {

constexpr int DEVICE_PAGE_SIZE = 100;

QString idText(const QJsonValue &value)
{
    // Ids may arrive as numbers or as text. Going through qint64 keeps 1234567 as "1234567", where
    // formatting the double would give "1.23457e+06". A missing or null id becomes an empty
    // string, which callers test for.
    return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
}

DeviceTagGroup groupHeader(const QJsonObject &device)
{
    DeviceTagGroup group;
    group.deviceId = idText(device.value(QLatin1String("id")));
    if (group.deviceId.isEmpty())
        group.deviceId = idText(device.value(QLatin1String("deviceId")));
    group.deviceCode = device.value(QLatin1String("deviceCode")).toString();
    group.deviceName = device.value(QLatin1String("deviceName")).toString();
    // The name falls back to the code, then to the id.
    if (group.deviceName.isEmpty())
        group.deviceName = group.deviceCode.isEmpty() ? group.deviceId : group.deviceCode;
    return group;
}

QList<DeviceTagRef> tagsOf(const DeviceTagGroup &group, const QJsonArray &tags)
{
    QList<DeviceTagRef> out;
    for (const QJsonValue &t : tags) {
        const QJsonObject tag = t.toObject();
        DeviceTagRef ref;
        ref.deviceId = group.deviceId;
        ref.deviceCode = group.deviceCode;
        ref.deviceName = group.deviceName;
        ref.tagId = idText(tag.value(QLatin1String("id")));
        // A tag without an id is dropped from the group.
        if (ref.tagId.isEmpty())
            continue;
        ref.tagName = tag.value(QLatin1String("name")).toString();
        const QString type = tag.value(QLatin1String("dataType")).toString();
        // Without a type in the answer, the default of DeviceTagRef stays.
        if (!type.isEmpty())
            ref.dataType = type;
        ref.unit = tag.value(QLatin1String("unit")).toString();
        ref.decimalPlaces = tag.value(QLatin1String("decimalPlaces"));
        out.append(ref);
    }
    return out;
}

} // namespace

void listDeviceTags(DeviceTagSource &source, const QString &projectId,
                    std::function<void(const Result<QList<DeviceTagGroup>> &)> done)
{
    // source is captured by reference and must outlive the reply to this request; projectId and
    // done are copies.
    source.listDevices(projectId, 1, DEVICE_PAGE_SIZE, [&source, projectId, done](const Result<QJsonArray> &devices) {
        if (!devices) {
            done(Result<QList<DeviceTagGroup>>::failure(devices.error()));
            return;
        }
        struct Pending
        {
            QList<DeviceTagGroup> groups;
            int outstanding = 0;
            std::function<void(const Result<QList<DeviceTagGroup>> &)> done;
        };
        auto pending = std::make_shared<Pending>();
        pending->done = done;
        for (const QJsonValue &d : devices.value())
            pending->groups.append(groupHeader(d.toObject()));
        // Set to the full count before the first request, so a source that answers at once cannot
        // bring it to 0 early.
        pending->outstanding = int(pending->groups.size());
        // Without devices no reply would ever trigger done, so the empty list is delivered here.
        if (pending->outstanding == 0) {
            done(pending->groups);
            return;
        }
        for (int i = 0; i < pending->groups.size(); ++i) {
            // The index ties a reply to its group, so the result keeps the order of the device
            // list even when replies come in the order 2, 0, 1.
            source.getDevice(projectId, pending->groups[i].deviceId, [pending, i](const Result<QJsonObject> &device) {
                DeviceTagGroup &group = pending->groups[i];
                if (device)
                    group.tags = tagsOf(group, device.value().value(QLatin1String("tags")).toArray());
                else
                    group.error = device.error();
                // Relies on one reply per request, failures included. The counter is a plain int,
                // so replies must not arrive on several threads at once.
                if (--pending->outstanding == 0)
                    pending->done(pending->groups);
            });
        }
    });
}

} // namespace velmora::realtime
