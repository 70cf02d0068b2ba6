/*
 * Maintains the roles table, whose list-like fields are JSON text in single columns. Permissions
 * and menu ids are written with the role itself, while project and device grants have their own
 * read and write methods. Every change here also fires the triggers on roles that raise
 * access_version, which makes UserDirectory drop its cached identities.
 */
#include "scada-server/core/store/role_repository.h"

#include "scada-server/core/store/user_directory.h"

#include <QJsonDocument>

namespace velmora::server {

namespace {
// A JSON document holds an array or an object at its top level, so a value that is neither is
// written as {}.
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString jsonText(const QStringList &list)
{
    return jsonText(QJsonArray::fromStringList(list));
}
} // namespace

Outcome<QJsonArray> RoleRepository::list()
{
    // The column order must match UserDirectory::roleFromQuery, which reads these nine by index.
    // The grant columns are left out.
    auto q = m_db.exec(QStringLiteral("SELECT id, name, code, description, permissions, menu_ids, is_system, "
                                      "created_at, updated_at FROM roles ORDER BY id"));
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray roles;
    while (q.value().next())
        roles.append(UserDirectory::roleFromQuery(q.value()));
    return roles;
}

Outcome<qint64> RoleRepository::create(const QString &code, const RoleFields &fields)
{
    // The grant columns are not named, so they start with their schema defaults, [] and {}.
    // is_system is fixed to 0. A code already in use breaks the UNIQUE constraint and comes back
    // as a storage error.
    auto q = m_db.exec(QStringLiteral("INSERT INTO roles(name, code, description, permissions, menu_ids, "
                                      "is_system, created_at, updated_at) VALUES(?,?,?,?,?,0,?,?)"),
                       {fields.name, code, fields.description, jsonText(fields.permissions), jsonText(fields.menuIds),
                        m_clock(), m_clock()});
    if (!q)
        return Outcome<qint64>::failure(ApiError::storage(q.error()));
    return q.value().lastInsertId().toLongLong();
}

Outcome<void> RoleRepository::update(qint64 id, const RoleFields &fields)
{
    // Neither code nor is_system is among the assigned columns, so both keep the values they had.
    auto q = m_db.exec(QStringLiteral("UPDATE roles SET name = ?, description = ?, permissions = ?, "
                                      "menu_ids = ?, updated_at = ? WHERE id = ?"),
                       {fields.name, fields.description, jsonText(fields.permissions), jsonText(fields.menuIds),
                        m_clock(), id});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

bool RoleRepository::isAssigned(qint64 id)
{
    auto q = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM users WHERE role_id = ?"), {id});
    // Every doubtful case counts as assigned, so a failed read cannot make a role look free to
    // delete.
    return !q || !q.value().next() || q.value().value(0).toInt() > 0;
}

Outcome<void> RoleRepository::remove(qint64 id)
{
    // users.role_id has no ON DELETE action, so with foreign keys on SQLite refuses to delete a
    // role that users still hold, and that arrives as a storage error.
    auto q = m_db.exec(QStringLiteral("DELETE FROM roles WHERE id = ?"), {id});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

std::optional<QJsonArray> RoleRepository::projectGrants(const QString &roleId)
{
    auto q = m_db.exec(QStringLiteral("SELECT project_auths FROM roles WHERE id = ?"), {roleId});
    if (!q || !q.value().next())
        return std::nullopt;
    return QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).array();
}

bool RoleRepository::setProjectGrants(const QString &roleId, const QJsonArray &grants)
{
    auto q = m_db.exec(QStringLiteral("UPDATE roles SET project_auths = ?, updated_at = ? WHERE id = ?"),
                       {jsonText(grants), m_clock(), roleId});
    // False covers both a failed statement and a role id that matches no row.
    return q && q.value().numRowsAffected() > 0;
}

std::optional<QJsonObject> RoleRepository::deviceGrants(const QString &roleId)
{
    auto q = m_db.exec(QStringLiteral("SELECT device_auths FROM roles WHERE id = ?"), {roleId});
    if (!q || !q.value().next())
        return std::nullopt;
    return QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).object();
}

bool RoleRepository::setDeviceGrants(const QString &roleId, const QString &projectId, const QJsonArray &grants)
{
    const Status saved = m_db.transaction([&]() -> Status {
        // The grants of all projects share one column, so changing one project means reading,
        // editing and writing back the whole object. The transaction keeps these steps together.
        std::optional<QJsonObject> byProject = deviceGrants(roleId);
        if (!byProject)
            return Status::failure(QStringLiteral("missing"));
        // Replaces the entry of this project and leaves the others: {"a":[1],"b":[2]} with project
        // b and [3] becomes {"a":[1],"b":[3]}. An empty list is stored as such; the key stays.
        byProject->insert(projectId, grants);
        auto q = m_db.exec(QStringLiteral("UPDATE roles SET device_auths = ?, updated_at = ? WHERE id = ?"),
                           {jsonText(*byProject), m_clock(), roleId});
        return q ? Status() : Status::failure(q.error());
    });
    return saved.ok();
}

} // namespace velmora::server
