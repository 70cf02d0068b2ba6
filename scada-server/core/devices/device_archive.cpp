/*
 * Turns a project's groups, devices and tags into one JSON object and back. write() only collects
 * what the store lists; read() recreates the records, and since groups get new ids, it keeps a map
 * from archive ids to new ones and rewrites group references through it. Groups therefore have to
 * be created before devices, and parents before their children, which parentsFirst() arranges. The
 * creation runs in one transaction, and the report is returned only once that has succeeded.
 */
#include "scada-server/core/devices/device_archive.h"

#include "scada-server/core/devices/device_records.h"
#include "scada-server/core/devices/device_store.h"

#include "scada-server/core/devices/driver_registry.h"

#include <QHash>
#include <QSet>

namespace velmora::server {

namespace {
constexpr int ALL = 100000;

// Groups in an order where every parent comes before its children; groups whose parent is
// not in the list (or that sit in a loop) come last, at the top level.
QList<QJsonObject> parentsFirst(const QJsonArray &groups)
{
    QList<QJsonObject> pending;
    for (const QJsonValue &g : groups)
        pending.append(g.toObject());
    QList<QJsonObject> ordered;
    QSet<QString> placed;
    bool progress = true;
    // Passes over the pending list until one places nothing. For C (under B), B (under A), A
    // (top), the first pass places A, the second B, the third C.
    while (!pending.isEmpty() && progress) {
        progress = false;
        for (qsizetype i = 0; i < pending.size();) {
            const QString parent = recordId(pending[i].value(QStringLiteral("parentId")));
            if (parent.isEmpty() || placed.contains(parent)) {
                placed.insert(recordId(pending[i].value(QStringLiteral("id"))));
                // takeAt() moves the next group into slot i, so i advances only when nothing was
                // taken.
                ordered.append(pending.takeAt(i));
                progress = true;
            } else {
                ++i;
            }
        }
    }
    // Children of a group left over here were never placed either, so they lose their parent too:
    // with X's parent missing and Y under X, both end at the top level.
    for (QJsonObject orphan : pending) {
        orphan.insert(QStringLiteral("parentId"), QJsonValue());
        ordered.append(orphan);
    }
    return ordered;
}
} // namespace

Outcome<QJsonObject> DeviceArchive::write(DeviceStore &store, const QString &projectId)
{
    Outcome<QJsonArray> groups = store.groups.list(projectId);
    if (!groups)
        return Outcome<QJsonObject>::failure(groups.error());
    DeviceQuery everything;
    everything.pageSize = ALL;
    Outcome<QPair<QJsonArray, qint64>> devices = store.devices.list(projectId, everything);
    if (!devices)
        return Outcome<QJsonObject>::failure(devices.error());
    QJsonArray out;
    for (const QJsonValue &d : devices.value().first) {
        QJsonObject device = d.toObject(); // connection already masked
        Outcome<QJsonArray> tags = store.tags.list(recordId(device.value(QStringLiteral("id"))));
        if (!tags)
            return Outcome<QJsonObject>::failure(tags.error());
        device.insert(QStringLiteral("tags"), tags.value());
        out.append(device);
    }
    return QJsonObject{{QStringLiteral("groups"), groups.value()}, {QStringLiteral("devices"), out}};
}

Outcome<QJsonObject> DeviceArchive::read(DeviceStore &store, const QString &projectId, const QJsonObject &archive)
{
    QJsonArray skipped, renamed, warnings;
    int imported = 0;
    // Starts as a success and is set before each failing return below. The Status returned there
    // carries only the message, so this is what preserves the full error, its status code
    // included, for the caller.
    Outcome<QJsonObject> failed = QJsonObject();
    const Status status = store.db.transaction([&]() -> Status {
        QHash<QString, QJsonValue> groupIds; // archive id -> new id
        for (const QJsonObject &group : parentsFirst(archive.value(QStringLiteral("groups")).toArray())) {
            QJsonObject body = group;
            // With archive group 3 created as 41, a child's parentId 3 becomes 41. An id not in
            // the map gives a null value, which the group repository takes as the top level.
            body.insert(QStringLiteral("parentId"), groupIds.value(recordId(group.value(QStringLiteral("parentId")))));
            Outcome<QJsonObject> made = store.groups.create(projectId, body);
            if (!made) {
                failed = made;
                return Status::failure(made.error().message);
            }
            groupIds.insert(recordId(group.value(QStringLiteral("id"))), made.value().value(QStringLiteral("id")));
        }
        for (const QJsonValue &d : archive.value(QStringLiteral("devices")).toArray()) {
            QJsonObject body = d.toObject();
            const QString code = body.value(QStringLiteral("deviceCode")).toString();
            body.insert(QStringLiteral("groupId"), groupIds.value(recordId(body.value(QStringLiteral("groupId")))));
            Outcome<QJsonObject> made = store.devices.create(projectId, body, body.value(QStringLiteral("updatedBy")).toString());
            if (!made) {
                // Any refusal by the store skips the device along with its tags, and the import
                // goes on; a failing group or tag instead ends the whole transaction.
                skipped.append(QJsonObject{{QStringLiteral("deviceCode"), code}, {QStringLiteral("reason"), made.error().message}});
                continue;
            }
            ++imported;
            const QString deviceId = recordId(made.value().value(QStringLiteral("id")));
            for (const QJsonValue &t : body.value(QStringLiteral("tags")).toArray()) {
                QJsonObject tag = t.toObject();
                Outcome<QJsonObject> added = store.tags.create(deviceId, tag);
                // 409 is taken to mean that the tag id is in use. One retry without the id lets
                // the store choose another; if that fails as well, the import is abandoned.
                if (!added && added.error().status == 409) {
                    const QString wanted = tag.value(QStringLiteral("id")).toString();
                    tag.remove(QStringLiteral("id"));
                    added = store.tags.create(deviceId, tag);
                    if (added)
                        renamed.append(QJsonObject{{QStringLiteral("from"), wanted},
                                                   {QStringLiteral("to"), added.value().value(QStringLiteral("id"))}});
                }
                if (!added) {
                    failed = added;
                    return Status::failure(added.error().message);
                }
            }
            const QJsonObject connection = body.value(QStringLiteral("connection")).toObject();
            for (auto it = connection.begin(); it != connection.end(); ++it) {
                // The mask stands in place of the real value, so one masked member is enough for
                // the warning and the rest need no look.
                if (it.value() == QJsonValue(DriverRegistry::SECRET_MASK)) {
                    warnings.append(QStringLiteral("Device %1: enter its connection secrets again").arg(code));
                    break;
                }
            }
        }
        return Status();
    });
    // `failed` goes first because it holds the detailed error. A bad status with `failed`
    // untouched comes from the transaction itself, hence the storage error.
    if (!failed)
        return failed;
    if (!status)
        return Outcome<QJsonObject>::failure(ApiError::storage(status.error()));
    return QJsonObject{{QStringLiteral("imported"), imported},
                       {QStringLiteral("skipped"), skipped},
                       {QStringLiteral("renamedTags"), renamed},
                       {QStringLiteral("warnings"), warnings}};
}

} // namespace velmora::server
