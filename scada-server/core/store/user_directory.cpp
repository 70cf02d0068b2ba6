/*
 * Looks up users and roles and shapes them for two kinds of callers: small records and identities
 * for access decisions, and JSON objects for the client. identity() answers from a cache that
 * holds as long as the access_version counter stands still; the other lookups query the database
 * on each call. The counter is raised by triggers on users and roles, so writers need not tell
 * this class about their changes. Columns are read by index throughout, so each SELECT and its
 * reader must change together.
 */
#include "scada-server/core/store/user_directory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// Expects the roles table under the alias r. roleFromQuery reads these columns as 0 to 8; in
// profile() they follow nine user columns and so begin at 9.
const QString ROLE_COLUMNS = QStringLiteral(
    "r.id, r.name, r.code, r.description, r.permissions, r.menu_ids, r.is_system, r.created_at, r.updated_at");

// NULL or text that does not hold a JSON array gives an empty array, not an error.
QJsonArray jsonArray(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).array();
}

// An element that is not a string becomes an empty string, so the list keeps its length.
QStringList stringList(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        out.append(v.toString());
    return out;
}

// Both finders must select these five columns in this order. A failed query and an absent user
// look the same to the caller. A NULL role_id reads as 0, which AUTOINCREMENT does not assign.
// Disabled users are returned too, with the flag for the caller to check.
std::optional<UserRecord> readUser(Result<QSqlQuery> query)
{
    if (!query || !query.value().next())
        return std::nullopt;
    QSqlQuery &q = query.value();
    return UserRecord{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong(),
                      q.value(4).toBool()};
}
} // namespace

// The query must already stand on a row. RoleRepository::list passes its own query in, so its
// column order is bound to these indexes as well.
QJsonObject UserDirectory::roleFromQuery(const QSqlQuery &q)
{
    return {
        {QStringLiteral("id"), q.value(0).toLongLong()},        {QStringLiteral("name"), q.value(1).toString()},
        {QStringLiteral("code"), q.value(2).toString()},        {QStringLiteral("description"), q.value(3).toString()},
        {QStringLiteral("permissions"), jsonArray(q.value(4))}, {QStringLiteral("menuIds"), jsonArray(q.value(5))},
        {QStringLiteral("isSystem"), q.value(6).toBool()},      {QStringLiteral("createdAt"), q.value(7).toLongLong()},
        {QStringLiteral("updatedAt"), q.value(8).toLongLong()}};
}

std::optional<UserRecord> UserDirectory::findByName(const QString &username)
{
    // The username column is declared NOCASE, so this comparison ignores ASCII case: "ADMIN" finds
    // "admin".
    return readUser(m_db.exec(QStringLiteral("SELECT id, username, password_hash, role_id, enabled FROM users "
                                             "WHERE username = ?"),
                              {username}));
}

std::optional<UserRecord> UserDirectory::findById(qint64 id)
{
    return readUser(m_db.exec(QStringLiteral("SELECT id, username, password_hash, role_id, enabled FROM users "
                                             "WHERE id = ?"),
                              {id}));
}

std::optional<AccessIdentity> UserDirectory::identity(qint64 userId)
{
    auto version = m_db.exec(QStringLiteral("SELECT version FROM access_version WHERE id = 1"));
    // Without the counter there is no telling whether a cached identity is still current, so the
    // cache is neither read nor filled.
    if (!version || !version.value().next())
        return loadIdentity(userId);
    const qint64 current = version.value().value(0).toLongLong();
    // The counter does not say which user or role changed, and one role can affect many users, so
    // everything is dropped. If the cache was filled at version 7 and a role is edited, the next
    // call reads 8, clears the map and loads afresh.
    if (current != m_cachedVersion) {
        m_identities.clear();
        m_cachedVersion = current;
    }
    auto cached = m_identities.constFind(userId);
    if (cached != m_identities.constEnd())
        return *cached;
    std::optional<AccessIdentity> loaded = loadIdentity(userId);
    // An empty result is cached as well, so an unknown or disabled user costs no second load until
    // the counter moves.
    m_identities.insert(userId, loaded);
    return loaded;
}

std::optional<AccessIdentity> UserDirectory::loadIdentity(qint64 userId)
{
    // The LEFT JOIN keeps a user without a role: the identity then has an empty role code and
    // empty lists.
    auto query = m_db.exec(QStringLiteral("SELECT u.id, u.username, u.enabled, r.code, r.permissions, r.menu_ids "
                                          "FROM users u LEFT JOIN roles r ON r.id = u.role_id WHERE u.id = ?"),
                           {userId});
    // The enabled flag may be read only after next() has reached a row, so the order of these
    // tests matters. A disabled user gets no identity, just like an unknown one.
    if (!query || !query.value().next() || !query.value().value(2).toBool())
        return std::nullopt;
    QSqlQuery &q = query.value();
    return AccessIdentity{q.value(0).toLongLong(), q.value(1).toString(), q.value(3).toString(),
                          stringList(jsonArray(q.value(4))), stringList(jsonArray(q.value(5)))};
}

Outcome<QJsonObject> UserDirectory::profile(qint64 userId)
{
    auto query = m_db.exec(QStringLiteral("SELECT u.id, u.username, u.email, u.display_name, u.role_id, "
                                          "u.position_id, u.enabled, u.created_at, u.updated_at, ")
                               + ROLE_COLUMNS
                               + QStringLiteral(" FROM users u LEFT JOIN roles r ON r.id = u.role_id "
                                                "WHERE u.id = ?"),
                           {userId});
    if (!query)
        return Outcome<QJsonObject>::failure(ApiError::storage(query.error()));
    QSqlQuery &q = query.value();
    if (!q.next())
        return Outcome<QJsonObject>::failure(ApiError::notFound(QStringLiteral("User")));
    // A missing role or position is sent as JSON null, since toLongLong would turn it into 0 and
    // make it look like an id.
    QJsonObject user{{QStringLiteral("id"), q.value(0).toLongLong()},
                     {QStringLiteral("username"), q.value(1).toString()},
                     {QStringLiteral("email"), q.value(2).toString()},
                     {QStringLiteral("displayName"), q.value(3).toString()},
                     {QStringLiteral("roleId"), q.value(4).isNull() ? QJsonValue() : q.value(4).toLongLong()},
                     {QStringLiteral("positionId"), q.value(5).isNull() ? QJsonValue() : q.value(5).toLongLong()},
                     {QStringLiteral("enabled"), q.value(6).toBool()},
                     {QStringLiteral("status"),
                      q.value(6).toBool() ? QStringLiteral("active") : QStringLiteral("disabled")},
                     {QStringLiteral("createdAt"), q.value(7).toLongLong()},
                     {QStringLiteral("updatedAt"), q.value(8).toLongLong()}};
    // Column 9 is the role's primary key, so it is NULL just when the join found no role.
    if (!q.value(9).isNull()) {
        QJsonObject role;
        const QStringList keys{QStringLiteral("id"),          QStringLiteral("name"),        QStringLiteral("code"),
                               QStringLiteral("description"), QStringLiteral("permissions"), QStringLiteral("menuIds"),
                               QStringLiteral("isSystem")};
        role.insert(keys[0], q.value(9).toLongLong());
        role.insert(keys[1], q.value(10).toString());
        role.insert(keys[2], q.value(11).toString());
        role.insert(keys[3], q.value(12).toString());
        role.insert(keys[4], jsonArray(q.value(13)));
        role.insert(keys[5], jsonArray(q.value(14)));
        role.insert(keys[6], q.value(15).toBool());
        // The client gets the role code under "role" and the whole object under "roleEntity";
        // permissions and menuIds are also copied to the top level.
        user.insert(QStringLiteral("role"), role.value(QStringLiteral("code")));
        user.insert(QStringLiteral("roleEntity"), role);
        user.insert(QStringLiteral("permissions"), role.value(QStringLiteral("permissions")));
        user.insert(QStringLiteral("menuIds"), role.value(QStringLiteral("menuIds")));
    } else {
        // Without a role the lists are still present but empty, and "roleEntity" is left out.
        user.insert(QStringLiteral("role"), QJsonValue());
        user.insert(QStringLiteral("permissions"), QJsonArray());
        user.insert(QStringLiteral("menuIds"), QJsonArray());
    }
    return user;
}

Outcome<QJsonObject> UserDirectory::role(qint64 roleId)
{
    auto query = m_db.exec(QStringLiteral("SELECT ") + ROLE_COLUMNS + QStringLiteral(" FROM roles r WHERE r.id = ?"),
                           {roleId});
    if (!query)
        return Outcome<QJsonObject>::failure(ApiError::storage(query.error()));
    if (!query.value().next())
        return Outcome<QJsonObject>::failure(ApiError::notFound(QStringLiteral("Role")));
    return roleFromQuery(query.value());
}

std::optional<qint64> UserDirectory::roleIdByCode(const QString &code)
{
    // Role codes are unique, so at most one row matches. Unlike usernames they are compared with
    // case. A failed read also gives an empty result.
    auto query = m_db.exec(QStringLiteral("SELECT id FROM roles WHERE code = ?"), {code});
    if (!query || !query.value().next())
        return std::nullopt;
    return query.value().value(0).toLongLong();
}

} // namespace velmora::server
