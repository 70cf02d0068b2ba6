/*
 * Keeps the tags of a device: checks what is sent, gives a tag its id and stores it. Tag data to
 * be written passes through normalised, which returns only known members with defaults filled in.
 * A new tag without an id gets one from freshId, made of the device code and the tag's key or
 * name. create and replaceAll share insert, which reads the row back with get. Replacing the list
 * runs in one transaction, and tags whose name stays keep their id.
 */
#include "scada-server/core/devices/device_tag_repository.h"

#include "scada-server/core/api/name_rules.h"

#include <QJsonDocument>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace velmora::server {

namespace {
// tagJson reads these columns by position, so the order here and the numbers there change
// together. sort_order is left out because only the ORDER BY of list uses it.
const QString SELECT = QStringLiteral("SELECT id, device_id, name, address, data_type, unit, decimal_places, writable,"
                                      " description, simulation, created_at, updated_at FROM device_tags");
const QStringList DATA_TYPES{QStringLiteral("float"), QStringLiteral("int"), QStringLiteral("bool")};
const QStringList GENERATORS{QStringLiteral("sine"), QStringLiteral("ramp"),    QStringLiteral("randomWalk"),
                             QStringLiteral("step"), QStringLiteral("boolean"), QStringLiteral("constant")};

QJsonObject tagJson(const QSqlQuery &q)
{
    return {{QStringLiteral("id"), q.value(0).toString()},
            {QStringLiteral("deviceId"), q.value(1).toLongLong()},
            {QStringLiteral("name"), q.value(2).toString()},
            {QStringLiteral("address"), q.value(3).toString()},
            {QStringLiteral("dataType"), q.value(4).toString()},
            {QStringLiteral("unit"), q.value(5).toString()},
            {QStringLiteral("decimalPlaces"), q.value(6).toInt()},
            {QStringLiteral("writable"), q.value(7).toBool()},
            {QStringLiteral("description"), q.value(8).toString()},
            {QStringLiteral("simulation"), QJsonDocument::fromJson(q.value(9).toString().toUtf8()).object()},
            {QStringLiteral("createdAt"), q.value(10).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(11).toLongLong()}};
}

QJsonObject problem(const QString &field, const QString &message)
{
    return {{QStringLiteral("field"), field}, {QStringLiteral("message"), message}};
}

ApiError tagNotFound(const QString &id)
{
    return ApiError::notFound(QStringLiteral("Tag %1").arg(id));
}

// The part of a name that may stand in a tag id.
QString slug(const QString &name)
{
    // A run of other characters becomes one underscore, and underscores at the ends go: "Pump #1
    // (A)" gives "pump_1_a".
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_]+"));
    QString s = name.toLower().replace(other, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    // A name written wholly in another script is empty by now and becomes "tag"; freshId keeps
    // such ids apart.
    return s.isEmpty() ? QStringLiteral("tag") : s.left(60);
}
// A tag's key when it has one (template tags do), else its name.
QString idStem(const QJsonObject &tag)
{
    const QString key = tag.value(QStringLiteral("key")).toString();
    return key.isEmpty() ? tag.value(QStringLiteral("name")).toString() : key;
}
} // namespace

// Takes a request body, or a stored tag with changes laid over it, and returns the full set of
// values to write. It collects every problem before it fails, and the first one gives the reply
// its message. Members it doesn't know, id among them, are dropped, so create reads the id from
// the body itself.
Outcome<QJsonObject> DeviceTagRepository::normalised(const QJsonObject &body)
{
    QJsonArray problems;
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty() || name.size() > 100)
        problems.append(problem(QStringLiteral("name"), QStringLiteral("Tag name is required (at most 100 characters)")));
    const QString dataType = body.value(QStringLiteral("dataType")).toString(QStringLiteral("float"));
    if (!DATA_TYPES.contains(dataType))
        problems.append(problem(QStringLiteral("dataType"), QStringLiteral("Data type must be float, int or bool")));
    const QJsonValue places = body.value(QStringLiteral("decimalPlaces"));
    // Absent and null are accepted and become 2 further down; a fraction is cut, so 2.9 is stored
    // as 2.
    if (!places.isUndefined() && !places.isNull() && (!places.isDouble() || places.toDouble() < 0 || places.toDouble() > 10))
        problems.append(problem(QStringLiteral("decimalPlaces"), QStringLiteral("Decimal places must be 0 to 10")));
    const QJsonValue simulation = body.value(QStringLiteral("simulation"));
    if (!simulation.isUndefined() && !simulation.isNull()) {
        // The defaults 0 and 100 and the sine generator serve the check only; the object is stored
        // as it was sent. A max of -5 without a min is refused, since 0 exceeds -5.
        const QJsonObject sim = simulation.toObject();
        const double min = sim.value(QStringLiteral("min")).toDouble(0);
        const double max = sim.value(QStringLiteral("max")).toDouble(100);
        // The range is looked at only for a known generator. Its test reads !(min <= max) and not
        // min > max, so NaN fails it too.
        if (!simulation.isObject()
            || !GENERATORS.contains(sim.value(QStringLiteral("generator")).toString(QStringLiteral("sine"))))
            problems.append(problem(QStringLiteral("simulation"),
                                    QStringLiteral("Simulation needs a generator: sine, ramp, randomWalk, step, boolean or constant")));
        else if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max))
            problems.append(problem(QStringLiteral("simulation"), QStringLiteral("Simulation min must not exceed max")));
    }
    // The key isn't a column: it only shapes the id, through idStem. Its limit of 60 equals the
    // cut in slug, so no valid key is too long there.
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z0-9_]{1,60}$"));
    const QString key = body.value(QStringLiteral("key")).toString();
    if (!key.isEmpty() && !keyPattern.match(key).hasMatch())
        problems.append(problem(QStringLiteral("key"), QStringLiteral("A tag key holds only a-z, 0-9 and _ (at most 60)")));
    if (!problems.isEmpty())
        return Outcome<QJsonObject>::failure(ApiError{
            400, QStringLiteral("VALIDATION_001"), problems.first().toObject().value(QStringLiteral("message")).toString(),
            problems});
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("address"), body.value(QStringLiteral("address")).toString().left(200)},
                       {QStringLiteral("dataType"), dataType},
                       {QStringLiteral("unit"), body.value(QStringLiteral("unit")).toString().left(32)},
                       {QStringLiteral("decimalPlaces"), places.isDouble() ? int(places.toDouble()) : 2},
                       {QStringLiteral("writable"), body.value(QStringLiteral("writable")).toBool()},
                       {QStringLiteral("description"), body.value(QStringLiteral("description")).toString().left(1000)},
                       {QStringLiteral("simulation"), simulation.toObject()}};
}

Outcome<QJsonArray> DeviceTagRepository::list(const QString &deviceId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE device_id = ? ORDER BY sort_order, name"), {deviceId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray tags;
    while (q.value().next())
        tags.append(tagJson(q.value()));
    return tags;
}

Outcome<QJsonObject> DeviceTagRepository::get(const QString &deviceId, const QString &tagId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE device_id = ? AND id = ?"), {deviceId, tagId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(tagNotFound(tagId));
    return tagJson(q.value());
}

// Finds an id that no tag in the whole table has, not just on this device. The id is not reserved;
// insert has the last word if another writer takes it first.
Outcome<QString> DeviceTagRepository::freshId(const QString &deviceId, const QString &stem)
{
    auto q = m_db.exec(QStringLiteral("SELECT d.device_code, d.project_id FROM devices d WHERE d.id = ?"), {deviceId});
    if (!q || !q.value().next())
        return Outcome<QString>::failure(q ? ApiError::notFound(QStringLiteral("Device %1").arg(deviceId))
                                           : ApiError::storage(q.error()));
    const QString code = q.value().value(0).toString();
    const QString project = q.value().value(1).toString();
    // Short ids read best in bindings; the project goes in front only when another project has the short one.
    const QString base = code + QLatin1Char('.') + slug(stem);
    // For code P1, project north and stem Flow the order is P1.flow, north.P1.flow, P1.flow-2,
    // north.P1.flow-2 and so on. The second form also comes up when a tag of this same device
    // holds the first.
    const QStringList candidates{base, project + QLatin1Char('.') + base};
    for (int n = 0; n < 1000; ++n) {
        for (const QString &candidate : candidates) {
            const QString id = n == 0 ? candidate : candidate + QLatin1Char('-') + QString::number(n + 1);
            auto taken = m_db.exec(QStringLiteral("SELECT 1 FROM device_tags WHERE id = ?"), {id});
            if (!taken)
                return Outcome<QString>::failure(ApiError::storage(taken.error()));
            // An id that checkTagId refuses is passed over like a taken one, so if none fits, the
            // loop ends in the conflict below after 2000 tries.
            if (!taken.value().next() && checkTagId(id))
                return id;
        }
    }
    return Outcome<QString>::failure(ApiError::conflict(QStringLiteral("No free tag id for \"%1\"").arg(stem)));
}

// Expects a tag that has been through normalised and writes its values unchecked. ON CONFLICT
// names no column, so it covers a clash of the id as well as of the name; either leaves the row
// count at 0, reported as 409.
Outcome<QJsonObject> DeviceTagRepository::insert(const QString &deviceId, const QString &tagId, const QJsonObject &tag,
                                                 int order)
{
    auto q = m_db.exec(
        QStringLiteral("INSERT INTO device_tags(id, device_id, name, address, data_type, unit, decimal_places, writable,"
                       " description, simulation, sort_order, created_at, updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"
                       " ON CONFLICT DO NOTHING"),
        {tagId, deviceId, tag.value(QStringLiteral("name")).toString(), tag.value(QStringLiteral("address")).toString(),
         tag.value(QStringLiteral("dataType")).toString(), tag.value(QStringLiteral("unit")).toString(),
         tag.value(QStringLiteral("decimalPlaces")).toInt(), tag.value(QStringLiteral("writable")).toBool(),
         tag.value(QStringLiteral("description")).toString(),
         QString::fromUtf8(QJsonDocument(tag.value(QStringLiteral("simulation")).toObject()).toJson(QJsonDocument::Compact)),
         order, m_clock(), m_clock()});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<QJsonObject>::failure(ApiError{
            409, QStringLiteral("CONFLICT"),
            QStringLiteral("Tag id \"%1\" or name \"%2\" is already used").arg(tagId, tag.value(QStringLiteral("name")).toString()),
            {}});
    return get(deviceId, tagId);
}

Outcome<QJsonObject> DeviceTagRepository::create(const QString &deviceId, const QJsonObject &body)
{
    Outcome<QJsonObject> tag = normalised(body);
    if (!tag)
        return tag;
    // An id that is sent is used as it stands once checkTagId accepts it, without the device code
    // in front.
    QString id = body.value(QStringLiteral("id")).toString().trimmed();
    if (!id.isEmpty()) {
        if (Outcome<void> valid = checkTagId(id); !valid)
            return Outcome<QJsonObject>::failure(valid.error());
    } else {
        Outcome<QString> fresh = freshId(deviceId, idStem(tag.value()));
        if (!fresh)
            return Outcome<QJsonObject>::failure(fresh.error());
        id = fresh.value();
    }
    // The count is the next position: with four tags at 0 to 3 the new one gets 4. A failed count
    // gives 0 and doesn't stop the insert, as the position affects only the order in list.
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM device_tags WHERE device_id = ?"), {deviceId});
    return insert(deviceId, id, tag.value(), count && count.value().next() ? count.value().value(0).toInt() : 0);
}

// Lays the body over the stored tag, so members left out keep their value instead of falling back
// to the defaults in normalised. The simulation is replaced as a whole, not member by member. The
// tag's id and position stay, because the UPDATE doesn't set them.
Outcome<QJsonObject> DeviceTagRepository::update(const QString &deviceId, const QString &tagId, const QJsonObject &body)
{
    Outcome<QJsonObject> current = get(deviceId, tagId);
    if (!current)
        return current;
    QJsonObject merged = current.value();
    for (auto it = body.begin(); it != body.end(); ++it)
        merged.insert(it.key(), it.value());
    Outcome<QJsonObject> tag = normalised(merged);
    if (!tag)
        return tag;
    const QJsonObject &t = tag.value();
    auto q = m_db.exec(
        QStringLiteral("UPDATE OR IGNORE device_tags SET name = ?, address = ?, data_type = ?, unit = ?, decimal_places = ?,"
                       " writable = ?, description = ?, simulation = ?, updated_at = ? WHERE device_id = ? AND id = ?"),
        {t.value(QStringLiteral("name")).toString(), t.value(QStringLiteral("address")).toString(),
         t.value(QStringLiteral("dataType")).toString(), t.value(QStringLiteral("unit")).toString(),
         t.value(QStringLiteral("decimalPlaces")).toInt(), t.value(QStringLiteral("writable")).toBool(),
         t.value(QStringLiteral("description")).toString(),
         QString::fromUtf8(QJsonDocument(t.value(QStringLiteral("simulation")).toObject()).toJson(QJsonDocument::Compact)),
         m_clock(), deviceId, tagId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // OR IGNORE skips a row whose new name would clash and reports no SQL error, so a row count of
    // 0 is the sign of it.
    if (q.value().numRowsAffected() == 0)
        return Outcome<QJsonObject>::failure(
            ApiError::conflict(QStringLiteral("Tag name \"%1\" is already used on this device").arg(t.value(QStringLiteral("name")).toString())));
    return get(deviceId, tagId);
}

Outcome<void> DeviceTagRepository::remove(const QString &deviceId, const QString &tagId)
{
    auto q = m_db.exec(QStringLiteral("DELETE FROM device_tags WHERE device_id = ? AND id = ?"), {deviceId, tagId});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(tagNotFound(tagId));
    return {};
}

// Swaps the whole list for the given one; an empty array clears it. Every tag is checked before
// the database is touched, so an invalid one leaves the old tags in place. The position in the
// array becomes the sort order.
Outcome<QJsonArray> DeviceTagRepository::replaceAll(const QString &deviceId, const QJsonArray &tags)
{
    QList<QJsonObject> wanted;
    for (const QJsonValue &t : tags) {
        Outcome<QJsonObject> tag = normalised(t.toObject());
        if (!tag)
            return Outcome<QJsonArray>::failure(tag.error());
        wanted.append(tag.value());
    }
    Outcome<QJsonArray> current = list(deviceId);
    if (!current)
        return current;
    // Ids are matched by exact name: a tag that keeps its name keeps its id, while a renamed one
    // counts as new and gets a fresh id.
    QHash<QString, QString> idByName;
    for (const QJsonValue &t : current.value())
        idByName.insert(t.toObject().value(QStringLiteral("name")).toString(), t.toObject().value(QStringLiteral("id")).toString());
    Outcome<QJsonArray> result = QJsonArray();
    const Status status = m_db.transaction([&]() -> Status {
        // The old rows must go first, or the kept ids and names would clash with them in insert.
        auto cleared = m_db.exec(QStringLiteral("DELETE FROM device_tags WHERE device_id = ?"), {deviceId});
        if (!cleared)
            return Status::failure(cleared.error());
        QJsonArray written;
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const QString name = wanted[i].value(QStringLiteral("name")).toString();
            Outcome<QString> id = idByName.contains(name) ? Outcome<QString>(idByName.value(name))
                                                          : freshId(deviceId, idStem(wanted[i]));
            Outcome<QJsonObject> tag = id ? insert(deviceId, id.value(), wanted[i], int(i))
                                          : Outcome<QJsonObject>::failure(id.error());
            if (!tag) {
                // The failed Status is given only a message, so the full error with its code and
                // details goes into result as well.
                result = Outcome<QJsonArray>::failure(tag.error());
                return Status::failure(tag.error().message);
            }
            written.append(tag.value());
        }
        result = written;
        return Status();
    });
    // A failed status while result still looks good means the delete or the transaction itself
    // failed, so it is reported as a storage error. If a tag failed, result already holds the more
    // exact error.
    if (!status && result)
        return Outcome<QJsonArray>::failure(ApiError::storage(status.error()));
    return result;
}

} // namespace velmora::server
