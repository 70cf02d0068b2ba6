/*
 * Keeps device templates in the device_templates table and converts between its rows and JSON
 * records. Creating and updating share one path: the caller's fields are checked and normalised,
 * written with a single INSERT or UPDATE, and the row is read again for the reply. The tag list
 * sits in one column as JSON text, so it is replaced as a whole, and a difference in it is what
 * raises the version. Devices refer to their template and its version from their own table, which
 * is only queried here.
 */
#include "scada-server/core/devices/device_template_repository.h"

#include "scada-server/core/devices/device_tag_repository.h"

#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// The column order is a contract with templateJson(), which reads by position: a column put in the
// middle shifts every index after it. The WHERE clauses that list() and get() append rely on the
// alias t. The subquery counts the bound devices at the time of reading, so no stored counter has
// to be kept in step.
const QString SELECT = QStringLiteral(
    "SELECT t.id, t.name, t.device_type, t.driver, t.industry, t.category, t.description, t.version, t.status, t.tags,"
    " t.created_at, t.updated_at, (SELECT COUNT(*) FROM devices d WHERE d.template_id = t.id) FROM device_templates t");
const QStringList STATUSES{QStringLiteral("draft"), QStringLiteral("published"), QStringLiteral("deprecated")};

// The query must already stand on a row. A tags text that does not parse gives an empty array
// instead of an error.
QJsonObject templateJson(const QSqlQuery &q)
{
    return {{QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("name"), q.value(1).toString()},
            {QStringLiteral("deviceType"), q.value(2).toString()},
            {QStringLiteral("driver"), q.value(3).toString()},
            {QStringLiteral("industry"), q.value(4).toString()},
            {QStringLiteral("category"), q.value(5).toString()},
            {QStringLiteral("description"), q.value(6).toString()},
            {QStringLiteral("version"), q.value(7).toInt()},
            {QStringLiteral("status"), q.value(8).toString()},
            {QStringLiteral("tags"), QJsonDocument::fromJson(q.value(9).toString().toUtf8()).array()},
            {QStringLiteral("createdAt"), q.value(10).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(11).toLongLong()},
            {QStringLiteral("deviceCount"), q.value(12).toInt()}};
}

// A missing value or one that is not a string reads as empty. Text beyond max is cut without an
// error, and trimming comes first so that leading blanks do not use up the allowance.
QString text(const QJsonObject &o, const char *key, int max)
{
    return o.value(QLatin1String(key)).toString().trimmed().left(max);
}
} // namespace

// Returns one page of records together with the number of all matches, so a caller can work out
// how many pages there are.
Outcome<QPair<QJsonArray, qint64>> DeviceTemplateRepository::list(const TemplateQuery &query)
{
    using R = Outcome<QPair<QJsonArray, qint64>>;
    const QString like = QLatin1Char('%') + query.keyword + QLatin1Char('%');
    QString where = QStringLiteral(" WHERE (t.name LIKE ? OR t.description LIKE ?)");
    // Bindings are positional: every condition added to the clause below must append its value in
    // the same step, or later values land on the wrong placeholder.
    QVariantList bindings{like, like};
    if (!query.status.isEmpty()) {
        where += QStringLiteral(" AND t.status = ?");
        bindings << query.status;
    }
    if (!query.deviceType.isEmpty()) {
        where += QStringLiteral(" AND t.device_type = ?");
        bindings << query.deviceType;
    }
    // Same conditions and bindings as the page query but without LIMIT, so the total does not
    // depend on the page asked for.
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM device_templates t") + where, bindings);
    // The id breaks ties between equal names, which keeps rows from moving between pages. Pages
    // count from 1: page 3 with a pageSize of 20 skips (3 - 1) * 20 = 40 rows.
    auto rows = m_db.exec(SELECT + where + QStringLiteral(" ORDER BY t.name, t.id LIMIT ? OFFSET ?"),
                          bindings + QVariantList{query.pageSize, (query.page - 1) * query.pageSize});
    if (!count || !rows)
        return R::failure(ApiError::storage(count ? rows.error() : count.error()));
    QJsonArray list;
    while (rows.value().next())
        list.append(templateJson(rows.value()));
    return QPair<QJsonArray, qint64>{list, count.value().next() ? count.value().value(0).toLongLong() : 0};
}

Outcome<QJsonObject> DeviceTemplateRepository::get(const QString &templateId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE t.id = ?"), {templateId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(ApiError::notFound(QStringLiteral("Device template %1").arg(templateId)));
    return templateJson(q.value());
}

// Builds the record from known fields only, so an id, version, deviceCount or timestamp in the
// input is dropped here and cannot be set by a caller. It expects a complete record: update()
// merges the stored one in first, because a field left out would otherwise be saved as empty.
Outcome<QJsonObject> DeviceTemplateRepository::checked(const QJsonObject &merged)
{
    // The limit of 1000 is wider than the 100 allowed so that a long name is refused, not silently
    // shortened: 150 characters arrive here as 150 and fail the next test. The other text fields
    // are simply cut to their limits.
    const QString name = text(merged, "name", 1000);
    if (name.isEmpty() || name.size() > 100)
        return Outcome<QJsonObject>::failure(ApiError::validation(
            QStringLiteral("Template name is required (at most 100 characters)"), QStringLiteral("name")));
    QJsonArray tags;
    QSet<QString> names;
    const QJsonArray given = merged.value(QStringLiteral("tags")).toArray();
    // The first bad tag ends the check. Its error keeps all its other fields and only gets the
    // position in front of the message, counted from 1, so given[0] is reported as "Tag 1". An
    // entry that is not an object is checked as an empty one.
    for (qsizetype i = 0; i < given.size(); ++i) {
        Outcome<QJsonObject> tag = DeviceTagRepository::normalised(given[i].toObject());
        if (!tag) {
            ApiError error = tag.error();
            error.message = QStringLiteral("Tag %1: %2").arg(i + 1).arg(error.message);
            return Outcome<QJsonObject>::failure(error);
        }
        const QString tagName = tag.value().value(QStringLiteral("name")).toString();
        // Applying a template matches tags to a device's existing ones by name, so a name must
        // stand for one tag only. The comparison uses the normalised name and is case-sensitive.
        if (names.contains(tagName))
            return Outcome<QJsonObject>::failure(
                ApiError::validation(QStringLiteral("Tag name \"%1\" appears twice").arg(tagName), QStringLiteral("tags")));
        names.insert(tagName);
        tags.append(tag.value());
    }
    QString status = text(merged, "status", 20);
    // A blank status means draft, both for a new template and for an update that sends an empty
    // one.
    if (status.isEmpty())
        status = QStringLiteral("draft");
    if (!STATUSES.contains(status))
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Status must be draft, published or deprecated"), QStringLiteral("status")));
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("deviceType"), text(merged, "deviceType", 64)},
                       {QStringLiteral("driver"), text(merged, "driver", 64)},
                       {QStringLiteral("industry"), text(merged, "industry", 100)},
                       {QStringLiteral("category"), text(merged, "category", 100)},
                       {QStringLiteral("description"), text(merged, "description", 1000)},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("tags"), tags}};
}

// Saves a record that checked() has built; nothing is validated again here. An empty templateId
// means insert, any other value means update.
Outcome<QJsonObject> DeviceTemplateRepository::write(const QString &templateId, const QJsonObject &r, int version)
{
    // Both statements share these ten values in this order. The eleventh placeholder differs:
    // created_at for the INSERT, which is why that column comes last there, and the id for the
    // UPDATE, which therefore leaves created_at alone.
    const QVariantList values{r.value(QStringLiteral("name")).toString(),    r.value(QStringLiteral("deviceType")).toString(),
                              r.value(QStringLiteral("driver")).toString(),  r.value(QStringLiteral("industry")).toString(),
                              r.value(QStringLiteral("category")).toString(), r.value(QStringLiteral("description")).toString(),
                              version,                                       r.value(QStringLiteral("status")).toString(),
                              QString::fromUtf8(QJsonDocument(r.value(QStringLiteral("tags")).toArray()).toJson(QJsonDocument::Compact)),
                              m_clock()};
    auto q = templateId.isEmpty()
                 ? m_db.exec(QStringLiteral("INSERT INTO device_templates(name, device_type, driver, industry, category,"
                                            " description, version, status, tags, updated_at, created_at)"
                                            " VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
                             values + QVariantList{m_clock()})
                 : m_db.exec(QStringLiteral("UPDATE device_templates SET name = ?, device_type = ?, driver = ?, industry = ?,"
                                            " category = ?, description = ?, version = ?, status = ?, tags = ?,"
                                            " updated_at = ? WHERE id = ?"),
                             values + QVariantList{templateId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // Reading the row back supplies what the record lacks: id, timestamps and deviceCount. If an
    // UPDATE matched no row, this get() is what reports the template as not found.
    return get(templateId.isEmpty() ? q.value().lastInsertId().toString() : templateId);
}

Outcome<QJsonObject> DeviceTemplateRepository::create(const QJsonObject &body)
{
    Outcome<QJsonObject> record = checked(body);
    return record ? write({}, record.value(), 1) : record;
}

// Only the keys in the body change, but each replaces its whole value: sending tags replaces the
// full list, and sending null for them empties it. The result goes through checked() again, so the
// stored fields are validated along with the new ones.
Outcome<QJsonObject> DeviceTemplateRepository::update(const QString &templateId, const QJsonObject &body)
{
    Outcome<QJsonObject> current = get(templateId);
    if (!current)
        return current;
    QJsonObject merged = current.value();
    for (auto it = body.begin(); it != body.end(); ++it)
        merged.insert(it.key(), it.value());
    // The version test below compares the normalised tags with the stored ones. Array comparison
    // respects order, so moving a tag also counts as a change. From version 3, a changed unit in
    // one tag gives 4, while a new description with the same tags stays at 3.
    Outcome<QJsonObject> record = checked(merged);
    if (!record)
        return record;
    // Devices remember the version they were made from; a change of tags is what they must catch up with.
    const int version = current.value().value(QStringLiteral("version")).toInt()
                        + (record.value().value(QStringLiteral("tags")) != current.value().value(QStringLiteral("tags")) ? 1 : 0);
    return write(templateId, record.value(), version);
}

Outcome<void> DeviceTemplateRepository::remove(const QString &templateId)
{
    auto q = m_db.exec(QStringLiteral("DELETE FROM device_templates WHERE id = ?"), {templateId});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    // Deleting an id that does not exist is no SQL error, so the row count is the only sign of it.
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(ApiError::notFound(QStringLiteral("Device template %1").arg(templateId)));
    return {};
}

// Goes through update() so that the status is checked against the allowed values and the remaining
// fields are carried over.
Outcome<QJsonObject> DeviceTemplateRepository::setStatus(const QString &templateId, const QString &status)
{
    return update(templateId, {{QStringLiteral("status"), status}});
}

// The copy is a new template: create() drops the source's id and timestamps and starts it at
// version 1, and no device is bound to it.
Outcome<QJsonObject> DeviceTemplateRepository::clone(const QString &templateId)
{
    Outcome<QJsonObject> source = get(templateId);
    if (!source)
        return source;
    QJsonObject copy = source.value();
    // " (copy)" adds 7 characters, so a name of 98 would reach 105 and be refused by checked().
    // Cutting to 100 lets the clone succeed, at the price of losing part or all of the suffix on
    // long names.
    copy.insert(QStringLiteral("name"), QString(copy.value(QStringLiteral("name")).toString() + QStringLiteral(" (copy)")).left(100));
    copy.insert(QStringLiteral("status"), QStringLiteral("draft"));
    return create(copy);
}

Outcome<QJsonArray> DeviceTemplateRepository::devices(const QString &templateId, const QString &projectId)
{
    // The project id is bound twice, once to test whether a project was given and once to compare.
    // The templateVersion column is the version a device was last given, which may be behind the
    // template's own.
    auto q = m_db.exec(QStringLiteral("SELECT id, project_id, device_code, device_name, template_version FROM devices"
                                      " WHERE template_id = ? AND (? = '' OR project_id = ?) ORDER BY project_id, device_code"),
                       {templateId, projectId, projectId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray out;
    while (q.value().next())
        out.append(QJsonObject{{QStringLiteral("id"), q.value().value(0).toLongLong()},
                               {QStringLiteral("projectId"), q.value().value(1).toString()},
                               {QStringLiteral("deviceCode"), q.value().value(2).toString()},
                               {QStringLiteral("deviceName"), q.value().value(3).toString()},
                               {QStringLiteral("templateVersion"), q.value().value(4).toInt()}});
    return out;
}

// Groups the templates by industry and then category. Drafts are included; only deprecated ones
// are left out.
Outcome<QJsonObject> DeviceTemplateRepository::index()
{
    auto q = m_db.exec(QStringLiteral("SELECT id, name, device_type, industry, category FROM device_templates"
                                      " WHERE status != 'deprecated' ORDER BY industry, category, name"));
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // QMap sorts its keys, so the groups come out ordered by the name shown, with "General" among
    // the rest: a blank industry next to Energy and Water gives Energy, General, Water. Blank
    // values share the group of templates whose industry or category is literally "General".
    QMap<QString, QMap<QString, QJsonArray>> tree;
    while (q.value().next()) {
        const QString industry = q.value().value(3).toString();
        const QString category = q.value().value(4).toString();
        tree[industry.isEmpty() ? QStringLiteral("General") : industry][category.isEmpty() ? QStringLiteral("General") : category]
            .append(QJsonObject{{QStringLiteral("id"), q.value().value(0).toLongLong()},
                                {QStringLiteral("name"), q.value().value(1).toString()},
                                {QStringLiteral("deviceType"), q.value().value(2).toString()}});
    }
    QJsonArray industries;
    for (auto i = tree.begin(); i != tree.end(); ++i) {
        QJsonArray categories;
        for (auto c = i.value().begin(); c != i.value().end(); ++c)
            categories.append(QJsonObject{{QStringLiteral("name"), c.key()}, {QStringLiteral("templates"), c.value()}});
        industries.append(QJsonObject{{QStringLiteral("name"), i.key()}, {QStringLiteral("categories"), categories}});
    }
    return QJsonObject{{QStringLiteral("industries"), industries}};
}

} // namespace velmora::server
