/*
 * Stores the device group tree as rows that each point to their parent, and rebuilds trees, paths
 * and subtrees from those pointers. create() and update() pass the name through groupName() and
 * the parent through parentFrom(), then read the row back with get(), so callers receive what was
 * stored. update() and remove() also depend on subtree(), the first to keep loops out, the second
 * to learn what a deletion takes along. Looking up a single group matches both project and group
 * id, so a group of another project counts as not found.
 */
#include "scada-server/core/devices/device_group_repository.h"

#include "scada-server/core/api/name_rules.h"
#include "scada-server/core/devices/device_records.h"

#include <QHash>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// groupJson() reads these columns by position, so the two must change together. The count covers
// devices directly in the group, not those in its subgroups.
const QString SELECT = QStringLiteral(
    "SELECT g.id, g.project_id, g.name, g.description, g.parent_id, g.created_at, g.updated_at,"
    " (SELECT COUNT(*) FROM devices d WHERE d.group_id = g.id) FROM device_groups g");
// Binds the group id first, then the project id. UNION drops ids already found, so the recursion
// ends even if stored parents form a loop.
const QString SUBTREE = QStringLiteral(
    "WITH RECURSIVE sub(id) AS (SELECT id FROM device_groups WHERE id = ? AND project_id = ?"
    " UNION SELECT g.id FROM device_groups g JOIN sub ON g.parent_id = sub.id) ");

QJsonObject groupJson(const QSqlQuery &q)
{
    return {{QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("projectId"), q.value(1).toString()},
            {QStringLiteral("name"), q.value(2).toString()},
            {QStringLiteral("description"), q.value(3).toString()},
            {QStringLiteral("parentId"), q.value(4).isNull() ? QJsonValue() : QJsonValue(q.value(4).toLongLong())},
            {QStringLiteral("createdAt"), q.value(5).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(6).toLongLong()},
            {QStringLiteral("deviceCount"), q.value(7).toInt()}};
}

ApiError groupNotFound(const QString &id)
{
    return ApiError::notFound(QStringLiteral("Device group %1").arg(id));
}

Outcome<QString> groupName(const QJsonValue &value)
{
    // A value that is not a string reads as empty and is refused. Length is measured after
    // trimming, so 100 characters between spaces still pass.
    const QString name = value.toString().trimmed();
    if (name.isEmpty() || name.size() > 100)
        return Outcome<QString>::failure(
            ApiError::validation(QStringLiteral("Group name is required (at most 100 characters)"), QStringLiteral("name")));
    return name;
}
} // namespace

Outcome<QJsonArray> DeviceGroupRepository::list(const QString &projectId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE g.project_id = ? ORDER BY g.name, g.id"), {projectId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray groups;
    while (q.value().next())
        groups.append(groupJson(q.value()));
    return groups;
}

Outcome<QJsonArray> DeviceGroupRepository::tree(const QString &projectId)
{
    Outcome<QJsonArray> flat = list(projectId);
    if (!flat)
        return flat;
    // One query serves the whole tree. For group 1 at the top with 2 and 3 under it, the map is
    // {0: [1], 1: [2, 3]}; a leaf finds no entry and gets an empty `children`. Siblings keep the
    // name order of list().
    QHash<qint64, QList<QJsonObject>> byParent; // parent id (0 for the top) -> groups
    for (const QJsonValue &g : flat.value())
        byParent[qint64(g.toObject().value(QStringLiteral("parentId")).toDouble(0))].append(g.toObject());
    // Descends from key 0 only, so groups whose parents form a loop are never reached and cannot
    // make the recursion endless.
    const std::function<QJsonArray(qint64)> childrenOf = [&](qint64 parent) {
        QJsonArray out;
        for (QJsonObject group : byParent.value(parent)) {
            group.insert(QStringLiteral("children"), childrenOf(qint64(group.value(QStringLiteral("id")).toDouble())));
            out.append(group);
        }
        return out;
    };
    return childrenOf(0);
}

Outcome<QJsonObject> DeviceGroupRepository::get(const QString &projectId, const QString &groupId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE g.project_id = ? AND g.id = ?"), {projectId, groupId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(groupNotFound(groupId));
    return groupJson(q.value());
}

Outcome<QJsonArray> DeviceGroupRepository::path(const QString &projectId, const QString &groupId)
{
    QJsonArray out;
    QString current = groupId;
    // The tree has no cycles; the bound only guards against a damaged file.
    for (int depth = 0; depth < 1000 && !current.isEmpty(); ++depth) {
        // Walks upwards with one lookup per level, and prepending puts the top first: for 9 under
        // 4 under 1 the array grows as [9], [4, 9], [1, 4, 9]. A group that cannot be read fails
        // the whole call rather than giving a partial path.
        Outcome<QJsonObject> group = get(projectId, current);
        if (!group)
            return Outcome<QJsonArray>::failure(group.error());
        out.prepend(group.value());
        const QJsonValue parent = group.value().value(QStringLiteral("parentId"));
        current = parent.isNull() ? QString() : QString::number(qint64(parent.toDouble()));
    }
    return out;
}

Outcome<QVariant> DeviceGroupRepository::parentFrom(const QString &projectId, const QJsonValue &value)
{
    // A null QVariant is the success value for no parent and is bound as SQL NULL, so callers must
    // test isNull() before using it as an id.
    if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return QVariant(); // the top level
    const QString id = recordId(value);
    // get() filters by project, which keeps a parent from another project out.
    if (id.isEmpty() || !get(projectId, id))
        return Outcome<QVariant>::failure(ApiError::validation(QStringLiteral("Parent group not found in this project"),
                                                               QStringLiteral("parentId")));
    return QVariant(id.toLongLong());
}

Outcome<QJsonObject> DeviceGroupRepository::create(const QString &projectId, const QJsonObject &body)
{
    Outcome<QString> name = groupName(body.value(QStringLiteral("name")));
    if (!name)
        return Outcome<QJsonObject>::failure(name.error());
    // No loop check is needed here: a new group has nothing below it yet, so no parent can lie in
    // its subtree.
    Outcome<QVariant> parent = parentFrom(projectId, body.value(QStringLiteral("parentId")));
    if (!parent)
        return Outcome<QJsonObject>::failure(parent.error());
    // A description over 1000 characters is cut, not refused, unlike a name that is too long.
    auto q = m_db.exec(QStringLiteral("INSERT INTO device_groups(project_id, name, description, parent_id, created_at,"
                                      " updated_at) VALUES(?,?,?,?,?,?)"),
                       {projectId, name.value(), body.value(QStringLiteral("description")).toString().left(1000),
                        parent.value(), m_clock(), m_clock()});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    return get(projectId, q.value().lastInsertId().toString());
}

Outcome<QJsonObject> DeviceGroupRepository::update(const QString &projectId, const QString &groupId,
                                                   const QJsonObject &body)
{
    Outcome<QJsonObject> current = get(projectId, groupId);
    if (!current)
        return current;
    // Starting from the stored record lets absent members keep their values, while an explicit
    // null for `parentId` moves the group to the top. Unchanged values are checked again along
    // with the new ones.
    QJsonObject merged = current.value();
    for (const char *key : {"name", "description", "parentId"}) {
        if (body.contains(QLatin1String(key)))
            merged.insert(QLatin1String(key), body.value(QLatin1String(key)));
    }
    Outcome<QString> name = groupName(merged.value(QStringLiteral("name")));
    if (!name)
        return Outcome<QJsonObject>::failure(name.error());
    Outcome<QVariant> parent = parentFrom(projectId, merged.value(QStringLiteral("parentId")));
    if (!parent)
        return Outcome<QJsonObject>::failure(parent.error());
    // subtree() includes the group itself, so this also refuses a group as its own parent. With 1
    // over 2 over 3, moving 1 under 3 fails because {1, 2, 3} holds 3, while moving 3 under 1
    // passes because {3} lacks 1. The top level cannot close a loop and needs no check.
    if (!parent.value().isNull()) {
        Outcome<QList<qint64>> own = subtree(projectId, groupId);
        if (!own)
            return Outcome<QJsonObject>::failure(own.error());
        if (own.value().contains(parent.value().toLongLong()))
            return Outcome<QJsonObject>::failure(ApiError::validation(
                QStringLiteral("A group cannot be moved under itself or one of its own subgroups"),
                QStringLiteral("parentId")));
    }
    auto q = m_db.exec(QStringLiteral("UPDATE device_groups SET name = ?, description = ?, parent_id = ?, updated_at = ?"
                                      " WHERE project_id = ? AND id = ?"),
                       {name.value(), merged.value(QStringLiteral("description")).toString().left(1000),
                        parent.value(), m_clock(), projectId, groupId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    return get(projectId, groupId);
}

Outcome<QList<qint64>> DeviceGroupRepository::subtree(const QString &projectId, const QString &groupId)
{
    auto q = m_db.exec(SUBTREE + QStringLiteral("SELECT id FROM sub"), {groupId, projectId});
    if (!q)
        return Outcome<QList<qint64>>::failure(ApiError::storage(q.error()));
    QList<qint64> ids;
    while (q.value().next())
        ids.append(q.value().value(0).toLongLong());
    // A group that exists yields at least its own id, so an empty list means it is not in this
    // project.
    if (ids.isEmpty())
        return Outcome<QList<qint64>>::failure(groupNotFound(groupId));
    return ids;
}

Outcome<QJsonObject> DeviceGroupRepository::remove(const QString &projectId, const QString &groupId, bool confirmed)
{
    Outcome<QJsonObject> group = get(projectId, groupId);
    if (!group)
        return group;
    // Groups and devices are gathered before the delete, since the report needs them and the rows
    // are gone afterwards.
    Outcome<QList<qint64>> groups = subtree(projectId, groupId);
    if (!groups)
        return Outcome<QJsonObject>::failure(groups.error());
    auto q = m_db.exec(SUBTREE + QStringLiteral("SELECT d.id, d.device_code, d.device_name FROM devices d"
                                                " WHERE d.group_id IN (SELECT id FROM sub) ORDER BY d.device_code"),
                       {groupId, projectId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    QJsonArray devices;
    QStringList codes;
    while (q.value().next()) {
        devices.append(QJsonObject{{QStringLiteral("id"), q.value().value(0).toLongLong()},
                                   {QStringLiteral("deviceCode"), q.value().value(1).toString()},
                                   {QStringLiteral("deviceName"), q.value().value(2).toString()}});
        codes.append(q.value().value(1).toString());
    }
    const QString name = group.value().value(QStringLiteral("name")).toString();
    // Subgroups without devices do not ask for confirmation. Up to this point the method has only
    // read, so after a refusal the caller can repeat the call with `confirmed` set.
    if (!devices.isEmpty() && !confirmed)
        return Outcome<QJsonObject>::failure(confirmationRequired(
            QStringLiteral("Group \"%1\" holds %2 device(s) that would be deleted with it: %3")
                .arg(name)
                .arg(devices.size())
                .arg(codes.join(QStringLiteral(", "))),
            devices));
    // Names the group's own row only; the rows below it are left to the schema's delete rules.
    auto removed = m_db.exec(QStringLiteral("DELETE FROM device_groups WHERE project_id = ? AND id = ?"),
                             {projectId, groupId});
    if (!removed)
        return Outcome<QJsonObject>::failure(ApiError::storage(removed.error()));
    // `removedGroups` counts the group itself: with two subgroups it is 3.
    return QJsonObject{{QStringLiteral("groupId"), group.value().value(QStringLiteral("id"))},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("removedGroups"), groups.value().size()},
                       {QStringLiteral("removedDevices"), devices}};
}

} // namespace velmora::server
