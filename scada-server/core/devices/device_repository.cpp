/*
 * Reads and writes the device rows of a project and turns them into the JSON records that callers
 * get. Full records are selected through one shared column list and built by deviceJson, which
 * masks the connection and derives the status. Create and update send the whole record through
 * checked, which gathers the problems and returns normalised values, then write it and read it
 * back with get, so the answer shows what was stored. Update also needs storedConnection, because
 * the record from get has its secrets masked.
 */
#include "scada-server/core/devices/device_repository.h"

#include "scada-server/core/api/name_rules.h"
#include "scada-server/core/devices/device_records.h"
#include "scada-server/core/devices/driver_registry.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// "online" is decided in SQL so that lists, filters and counts agree with the simulation.
const QString ONLINE = QStringLiteral("(d.enabled = 1 AND p.enabled = 1)");
// deviceJson reads these columns by position, so a new column belongs at the end, or the numbers
// there must move with it. ONLINE is put in for %1 and has to be defined above, as the constants
// of one source file are initialised in the order they are written.
const QString SELECT = QStringLiteral(
    "SELECT d.id, d.project_id, d.device_code, d.device_name, d.name_alias, d.description, d.type,"
    " d.template_id, d.template_version, d.template_applied_at, d.driver, d.group_id, d.scan_rate,"
    " d.offline_period, d.connection, d.enabled, %1, d.created_at, d.updated_at, d.updated_by,"
    " (SELECT COUNT(*) FROM device_tags t WHERE t.device_id = d.id)"
    " FROM devices d JOIN projects p ON p.project_id = d.project_id")
                           .arg(ONLINE);
// The only columns a caller may sort by. A column name can't be a bound value and goes into the
// SQL text, so the name from the request is looked up here; an unknown one falls back to the
// device code.
const QHash<QString, QString> SORT_COLUMNS{{QStringLiteral("deviceCode"), QStringLiteral("d.device_code")},
                                           {QStringLiteral("deviceName"), QStringLiteral("d.device_name")},
                                           {QStringLiteral("createdAt"), QStringLiteral("d.created_at")},
                                           {QStringLiteral("updatedAt"), QStringLiteral("d.updated_at")}};

// Keeps SQL NULL apart from 0: a device without a group answers groupId null, not 0.
QJsonValue nullable(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toLongLong());
}

// The query must already stand on a row, so callers call next() first. Stored connection text that
// isn't valid JSON becomes an empty object. lastOnlineAt and lastDataAt are null for every device,
// as no column feeds them.
QJsonObject deviceJson(const QSqlQuery &q)
{
    const QString driver = q.value(10).toString();
    const QJsonObject connection = QJsonDocument::fromJson(q.value(14).toString().toUtf8()).object();
    const bool online = q.value(16).toBool();
    return {{QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("projectId"), q.value(1).toString()},
            {QStringLiteral("deviceCode"), q.value(2).toString()},
            {QStringLiteral("deviceName"), q.value(3).toString()},
            {QStringLiteral("nameAlias"), q.value(4).toString()},
            {QStringLiteral("description"), q.value(5).toString()},
            {QStringLiteral("type"), q.value(6).toString()},
            {QStringLiteral("templateId"), nullable(q.value(7))},
            {QStringLiteral("templateVersion"), nullable(q.value(8))},
            {QStringLiteral("templateAppliedAt"), nullable(q.value(9))},
            {QStringLiteral("driver"), driver},
            {QStringLiteral("groupId"), nullable(q.value(11))},
            {QStringLiteral("scanRate"), q.value(12).toInt()},
            {QStringLiteral("offlinePeriod"), q.value(13).toInt()},
            {QStringLiteral("connection"), DriverRegistry::instance().masked(driver, connection)},
            {QStringLiteral("enabled"), q.value(15).toBool()},
            {QStringLiteral("status"), online ? QStringLiteral("online") : QStringLiteral("offline")},
            {QStringLiteral("lastOnlineAt"), QJsonValue()},
            {QStringLiteral("lastDataAt"), QJsonValue()},
            {QStringLiteral("createdAt"), q.value(17).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(18).toLongLong()},
            {QStringLiteral("updatedBy"), q.value(19).toString()},
            {QStringLiteral("tagCount"), q.value(20).toInt()}};
}

ApiError deviceNotFound(const QString &id)
{
    return ApiError::notFound(QStringLiteral("Device %1").arg(id));
}

// Absent or null gives the fallback; text such as "500" is refused, not converted; both limits are
// allowed. A fraction is cut, so 1500.7 becomes 1500.
Outcome<int> period(const QJsonValue &value, const QString &field, int fallback, int min, int max)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble() || value.toDouble() < min || value.toDouble() > max)
        return Outcome<int>::failure(
            ApiError::validation(QStringLiteral("%1 must be a number of milliseconds from %2 to %3").arg(field).arg(min).arg(max),
                                 field));
    return int(value.toDouble());
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString().trimmed();
}
} // namespace

// The count and the page share one WHERE clause and its bindings, so the total covers the same
// filter as the rows. Each condition must add its placeholders and its values in the same order,
// since they are matched by position.
Outcome<QPair<QJsonArray, qint64>> DeviceRepository::list(const QString &projectId, const DeviceQuery &query)
{
    using R = Outcome<QPair<QJsonArray, qint64>>;
    QString where = QStringLiteral(" WHERE d.project_id = ?");
    QVariantList bindings{projectId};
    if (!query.search.isEmpty()) {
        where += QStringLiteral(" AND (d.device_code LIKE ? OR d.device_name LIKE ? OR d.name_alias LIKE ?)");
        const QString like = QLatin1Char('%') + query.search + QLatin1Char('%');
        bindings << like << like << like;
    }
    if (query.status == QLatin1String("online") || query.status == QLatin1String("offline"))
        where += QStringLiteral(" AND %1 = %2").arg(ONLINE, query.status == QLatin1String("online") ? "1" : "0");
    else if (!query.status.isEmpty())
        where += QStringLiteral(" AND 0"); // no device is in any other state
    // Walks down the group tree: with 7 under 3 and 9 under 7, asking for 3 gives 3, 7 and 9.
    // UNION drops ids already found, so the walk ends even if the parent links form a loop.
    if (!query.groupId.isEmpty()) {
        where += QStringLiteral(" AND d.group_id IN (WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT g.id FROM"
                                " device_groups g JOIN sub ON g.parent_id = sub.id) SELECT id FROM sub)");
        bindings << query.groupId.toLongLong();
    }
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM devices d JOIN projects p ON p.project_id ="
                                          " d.project_id") + where, bindings);
    const QString order = SORT_COLUMNS.value(query.sortBy, QStringLiteral("d.device_code"))
                          + (query.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    QVariantList paged = bindings;
    // LIMIT and OFFSET stand last in the SQL, so their values come last here, in a copy that
    // leaves the count's bindings alone. Page 3 of 20 rows skips (3 - 1) * 20 = 40. Sorting by
    // d.id as well settles ties between equal names.
    paged << query.pageSize << (query.page - 1) * query.pageSize;
    auto rows = m_db.exec(SELECT + where + QStringLiteral(" ORDER BY %1, d.id LIMIT ? OFFSET ?").arg(order), paged);
    if (!count || !rows)
        return R::failure(ApiError::storage(count ? rows.error() : count.error()));
    QJsonArray list;
    while (rows.value().next())
        list.append(deviceJson(rows.value()));
    return QPair<QJsonArray, qint64>{list, count.value().next() ? count.value().value(0).toLongLong() : 0};
}

Outcome<QJsonObject> DeviceRepository::get(const QString &projectId, const QString &deviceId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE d.project_id = ? AND d.id = ?"), {projectId, deviceId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(deviceNotFound(deviceId));
    return deviceJson(q.value());
}

// Uses the same condition as the status in each record. The connections are masked here too; a
// caller that needs the secrets has to ask storedConnection.
Outcome<QJsonArray> DeviceRepository::running()
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE %1 ORDER BY d.id").arg(ONLINE));
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray devices;
    while (q.value().next())
        devices.append(deviceJson(q.value()));
    return devices;
}

// Reads the column directly, not through deviceJson, so nothing is masked and the result must not
// go into a reply. update merges against it.
Outcome<QJsonObject> DeviceRepository::storedConnection(const QString &projectId, const QString &deviceId)
{
    auto q = m_db.exec(QStringLiteral("SELECT connection FROM devices WHERE project_id = ? AND id = ?"),
                       {projectId, deviceId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(deviceNotFound(deviceId));
    return QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).object();
}

// The values to store, checked: every problem of the record at once, one detail per field.
Outcome<QJsonObject> DeviceRepository::checked(const QString &projectId, const QJsonObject &merged, bool creating)
{
    // The order of the checks matters to the caller: the first problem found also becomes the
    // message of the whole reply.
    QJsonArray problems;
    auto add = [&](const ApiError &error) {
        for (const QJsonValue &d : error.details)
            problems.append(d);
    };
    // The code is fixed once the device exists and update compares it itself, so only a new record
    // has it checked here.
    if (creating) {
        if (text(merged, "deviceCode").isEmpty())
            problems.append(QJsonObject{{QStringLiteral("field"), QStringLiteral("deviceCode")},
                                        {QStringLiteral("message"), QStringLiteral("Please enter device code")}});
        else if (Outcome<void> code = checkDeviceCode(text(merged, "deviceCode")); !code)
            add(code.error());
    }
    const QString name = text(merged, "deviceName");
    if (name.isEmpty() || name.size() > 100)
        problems.append(QJsonObject{{QStringLiteral("field"), QStringLiteral("deviceName")},
                                    {QStringLiteral("message"), QStringLiteral("Device name is required (at most 100 characters)")}});
    const QString driver = text(merged, "driver");
    if (!DriverRegistry::instance().has(driver))
        problems.append(QJsonObject{{QStringLiteral("field"), QStringLiteral("driver")},
                                    {QStringLiteral("message"), QStringLiteral("Please choose a known driver")}});
    else
        for (const QJsonValue &e : DriverRegistry::instance().validate(driver, merged.value(QStringLiteral("connection")).toObject())) {
            QJsonObject detail = e.toObject();
            detail.insert(QStringLiteral("field"),
                          QString(QStringLiteral("connection.") + detail.value(QStringLiteral("field")).toString()));
            problems.append(detail);
        }
    // A failed Outcome has no value to read, so scan.value() and offline.value() are used only
    // after the return for problems.
    Outcome<int> scan = period(merged.value(QStringLiteral("scanRate")), QStringLiteral("scanRate"),
                               DEFAULT_SCAN_RATE_MS, 100, 3600000);
    Outcome<int> offline = period(merged.value(QStringLiteral("offlinePeriod")), QStringLiteral("offlinePeriod"),
                                  DEFAULT_OFFLINE_PERIOD_MS, 1000, 86400000);
    if (!scan)
        add(scan.error());
    if (!offline)
        add(offline.error());
    QVariant group;
    const QJsonValue groupValue = merged.value(QStringLiteral("groupId"));
    // Null, absent or an empty string means no group. Otherwise the id may come as 7 or "7";
    // recordId makes both the same text. The project is part of the lookup, so a device can't join
    // a group of another project.
    if (!groupValue.isNull() && !groupValue.isUndefined() && groupValue != QJsonValue(QString())) {
        auto q = m_db.exec(QStringLiteral("SELECT id FROM device_groups WHERE project_id = ? AND id = ?"),
                           {projectId, recordId(groupValue)});
        if (q && q.value().next())
            group = q.value().value(0);
        else
            problems.append(QJsonObject{{QStringLiteral("field"), QStringLiteral("groupId")},
                                        {QStringLiteral("message"), QStringLiteral("Device group not found in this project")}});
    }
    if (!problems.isEmpty()) {
        const QString first = problems.first().toObject().value(QStringLiteral("message")).toString();
        return Outcome<QJsonObject>::failure(ApiError{400, QStringLiteral("VALIDATION_001"), first, problems});
    }
    QJsonObject values = merged;
    values.insert(QStringLiteral("scanRate"), scan.value());
    values.insert(QStringLiteral("offlinePeriod"), offline.value());
    values.insert(QStringLiteral("groupId"), group.isNull() ? QJsonValue() : QJsonValue(group.toLongLong()));
    return values;
}

// Whether the code is free in the project is left to the database, which decides even when two
// requests arrive together; a lookup beforehand could not.
Outcome<QJsonObject> DeviceRepository::create(const QString &projectId, const QJsonObject &body, const QString &by)
{
    Outcome<QJsonObject> values = checked(projectId, body, true);
    if (!values)
        return values;
    const QJsonObject &v = values.value();
    const QString driver = text(v, "driver");
    const QJsonObject connection = DriverRegistry::instance().merge(driver, {}, v.value(QStringLiteral("connection")).toObject());
    const QJsonValue group = v.value(QStringLiteral("groupId"));
    // The values are bound by position and must follow the column list. Over-long alias,
    // description and type are cut to 100, 1000 and 64 characters without an error, unlike the
    // name, which checked refuses. A device sent without enabled starts enabled.
    auto q = m_db.exec(
        QStringLiteral("INSERT INTO devices(project_id, device_code, device_name, name_alias, description, type, driver,"
                       " group_id, scan_rate, offline_period, connection, enabled, created_at, updated_at, updated_by)"
                       " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(project_id, device_code) DO NOTHING"),
        {projectId, text(v, "deviceCode"), text(v, "deviceName"), text(v, "nameAlias").left(100),
         text(v, "description").left(1000), text(v, "type").left(64), driver,
         group.isNull() ? QVariant() : QVariant(qint64(group.toDouble())), v.value(QStringLiteral("scanRate")).toInt(),
         v.value(QStringLiteral("offlinePeriod")).toInt(),
         QString::fromUtf8(QJsonDocument(connection).toJson(QJsonDocument::Compact)),
         v.value(QStringLiteral("enabled")).toBool(true), m_clock(), m_clock(), by});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // DO NOTHING turns a taken code into an insert of no row and no SQL error, so the row count is
    // what reveals it. lastInsertId is meaningful only past this point.
    if (q.value().numRowsAffected() == 0)
        return Outcome<QJsonObject>::failure(ApiError{
            409, QStringLiteral("CONFLICT"), QStringLiteral("Device code \"%1\" is already used in this project").arg(text(v, "deviceCode")),
            QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("deviceCode")},
                                   {QStringLiteral("message"), QStringLiteral("Device code is already used")}}}});
    return get(projectId, q.value().lastInsertId().toString());
}

// Lays the body over the present record and checks the result as a whole, so a new driver, for
// instance, is tested together with the connection that is kept.
Outcome<QJsonObject> DeviceRepository::update(const QString &projectId, const QString &deviceId,
                                              const QJsonObject &body, const QString &by)
{
    Outcome<QJsonObject> current = get(projectId, deviceId);
    if (!current)
        return current;
    // get answers with the connection masked; writing that back would put the mask in place of the
    // secrets, so the stored one is read separately.
    Outcome<QJsonObject> stored = storedConnection(projectId, deviceId);
    if (!stored)
        return stored;
    const QString code = current.value().value(QStringLiteral("deviceCode")).toString();
    if (body.contains(QStringLiteral("deviceCode")) && text(body, "deviceCode") != code)
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("The device code can't be changed"), QStringLiteral("deviceCode")));
    // Members such as id, status or templateId can be overwritten here without effect, because the
    // UPDATE names its columns and its WHERE uses the arguments. A member sent as null replaces
    // the present value, which is how groupId is cleared.
    QJsonObject merged = current.value();
    for (auto it = body.begin(); it != body.end(); ++it)
        merged.insert(it.key(), it.value());
    // With another driver, no old values are offered as a base for the new connection. If the body
    // has no connection at all, the stored one is passed as the incoming one and has to satisfy
    // the new driver in checked.
    const QString oldDriver = current.value().value(QStringLiteral("driver")).toString();
    const QString driver = text(merged, "driver");
    // Secrets left out (or still masked) keep their stored value; the check sees them as present.
    const QJsonObject connection = DriverRegistry::instance().merge(
        driver, driver == oldDriver ? stored.value() : QJsonObject(),
        body.contains(QStringLiteral("connection")) ? body.value(QStringLiteral("connection")).toObject() : stored.value());
    // Has to come before checked, or the driver would validate the masked values from get or the
    // incomplete ones from the body.
    merged.insert(QStringLiteral("connection"), connection);
    Outcome<QJsonObject> values = checked(projectId, merged, false);
    if (!values)
        return values;
    const QJsonObject &v = values.value();
    const QJsonValue group = v.value(QStringLiteral("groupId"));
    auto q = m_db.exec(
        QStringLiteral("UPDATE devices SET device_name = ?, name_alias = ?, description = ?, type = ?, driver = ?,"
                       " group_id = ?, scan_rate = ?, offline_period = ?, connection = ?, enabled = ?, updated_at = ?,"
                       " updated_by = ? WHERE project_id = ? AND id = ?"),
        {text(v, "deviceName"), text(v, "nameAlias").left(100), text(v, "description").left(1000),
         text(v, "type").left(64), driver, group.isNull() ? QVariant() : QVariant(qint64(group.toDouble())),
         v.value(QStringLiteral("scanRate")).toInt(), v.value(QStringLiteral("offlinePeriod")).toInt(),
         QString::fromUtf8(QJsonDocument(connection).toJson(QJsonDocument::Compact)),
         v.value(QStringLiteral("enabled")).toBool(true), m_clock(), by, projectId, deviceId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // The row count isn't looked at: if the device was removed in the meantime, this read answers
    // not found.
    return get(projectId, deviceId);
}

Outcome<void> DeviceRepository::remove(const QString &projectId, const QString &deviceId)
{
    auto q = m_db.exec(QStringLiteral("DELETE FROM devices WHERE project_id = ? AND id = ?"), {projectId, deviceId});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(deviceNotFound(deviceId));
    return {};
}

// Goes through update, so the group is checked and updated_by is set. An empty groupId is sent as
// JSON null and not left out, since a missing member would keep the present group.
Outcome<QJsonObject> DeviceRepository::move(const QString &projectId, const QString &deviceId, const QString &groupId,
                                            const QString &by)
{
    return update(projectId, deviceId,
                  {{QStringLiteral("groupId"), groupId.isEmpty() ? QJsonValue() : QJsonValue(groupId)}}, by);
}

// Finds the device by id alone, without the project, and doesn't go through checked. The device
// takes the given type along with the template; updated_by keeps its value.
Outcome<void> DeviceRepository::setTemplate(const QString &deviceId, qint64 templateId, int version,
                                            const QString &type)
{
    auto q = m_db.exec(QStringLiteral("UPDATE devices SET template_id = ?, template_version = ?,"
                                      " template_applied_at = ?, type = ?, updated_at = ? WHERE id = ?"),
                       {templateId, version, m_clock(), type, m_clock(), deviceId});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

// The project condition stands in the query twice, in the tag subquery and outside it, so the
// project id is bound twice; without a project both are empty and nothing is bound.
Outcome<QJsonObject> DeviceRepository::stats(const QString &projectId)
{
    const QString where = projectId.isEmpty() ? QString() : QStringLiteral(" WHERE d.project_id = ?");
    const QVariantList bindings = projectId.isEmpty() ? QVariantList() : QVariantList{projectId};
    // SUM over no rows is NULL, which COALESCE turns into 0 for a project without devices.
    auto q = m_db.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(%1), 0),"
                                      " (SELECT COUNT(*) FROM device_tags t JOIN devices d ON d.id = t.device_id%2)"
                                      " FROM devices d JOIN projects p ON p.project_id = d.project_id%2")
                           .arg(ONLINE, where),
                       bindings + bindings);
    if (!q || !q.value().next())
        return Outcome<QJsonObject>::failure(ApiError::storage(q ? QStringLiteral("no row") : q.error()));
    // Offline is the rest: 5 devices with 3 online give 2. The SQL knows no other state, so the
    // other three counts are 0.
    const qint64 total = q.value().value(0).toLongLong();
    const qint64 online = q.value().value(1).toLongLong();
    return QJsonObject{{QStringLiteral("total"), total},         {QStringLiteral("online"), online},
                       {QStringLiteral("offline"), total - online}, {QStringLiteral("connecting"), 0},
                       {QStringLiteral("degraded"), 0},          {QStringLiteral("error"), 0},
                       {QStringLiteral("totalTags"), q.value().value(2).toLongLong()}};
}

} // namespace velmora::server
