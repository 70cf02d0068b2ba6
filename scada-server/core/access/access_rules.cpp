/*
 * Decides whether an acting identity may hand out permissions, assign a role or change another
 * account, and keeps the log of such changes. Roles store their permissions as a JSON array in the
 * database; the checks load that text, turn it into a list of codes and compare it with the codes
 * the actor holds. The role and account checks both end in the same comparison, so one rule
 * governs all three. The checks only answer yes or no, so a caller has to ask before it writes.
 */
#include "scada-server/core/access/access_rules.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace velmora::server {

// Keeps the order of first appearance and drops repeats and values that are not strings: ["a", 3,
// "a", "b"] becomes ["a", "b"].
QStringList AccessRules::toStringList(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array) {
        if (v.isString() && !out.contains(v.toString()))
            out.append(v.toString());
    }
    return out;
}

// Stops at the first code the actor lacks and names it in the 403. An empty list passes for
// everyone. Only "*:*" acts as a wildcard here; other codes must match exactly.
Outcome<void> AccessRules::canGrant(const AccessIdentity &actor, const QStringList &permissions)
{
    const bool all = actor.permissions.contains(QStringLiteral("*:*"));
    for (const QString &code : permissions) {
        if (!all && !actor.permissions.contains(code))
            return Outcome<void>::failure(ApiError{
                403, QStringLiteral("AUTH_002"), QStringLiteral("Cannot grant %1: you do not hold it").arg(code), {}});
    }
    return {};
}

Outcome<void> AccessRules::canAssignRole(const AccessIdentity &actor, qint64 roleId)
{
    auto query = m_db.exec(QStringLiteral("SELECT permissions FROM roles WHERE id = ?"), {roleId});
    if (!query)
        return Outcome<void>::failure(ApiError::storage(query.error()));
    // No row means the role id does not exist, reported as a validation error on roleId.
    if (!query.value().next())
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("Unknown role"), QStringLiteral("roleId")));
    return canGrant(actor, toStringList(QJsonDocument::fromJson(query.value().value(0).toString().toUtf8()).array()));
}

Outcome<void> AccessRules::canManageUser(const AccessIdentity &actor, qint64 userId)
{
    // The LEFT JOIN still returns a row for an account without a role. Its permissions are then
    // null and read as an empty list, so the account is not mistaken for a missing one.
    auto query = m_db.exec(
        QStringLiteral("SELECT r.permissions FROM users u LEFT JOIN roles r ON r.id = u.role_id WHERE u.id = ?"),
        {userId});
    if (!query)
        return Outcome<void>::failure(ApiError::storage(query.error()));
    if (!query.value().next())
        return Outcome<void>::failure(ApiError::notFound(QStringLiteral("User")));
    const QStringList held = toStringList(QJsonDocument::fromJson(query.value().value(0).toString().toUtf8()).array());
    if (canGrant(actor, held))
        return {};
    // Replaces the message of canGrant, which would name a code that the other account holds.
    return Outcome<void>::failure(
        ApiError{403, QStringLiteral("AUTH_002"), QStringLiteral("This account holds rights you do not have"), {}});
}

// EXISTS yields each user once, however often "*:*" occurs in the role. With enabled
// administrators {7}, the answer is true for 7 and false for 9; with {7, 9} it is false for both.
bool AccessRules::isLastAdministrator(qint64 userId)
{
    auto query = m_db.exec(
        QStringLiteral("SELECT u.id FROM users u JOIN roles r ON r.id = u.role_id "
                       "WHERE u.enabled = 1 AND EXISTS (SELECT 1 FROM json_each(r.permissions) WHERE value = '*:*')"));
    if (!query)
        return true; // when unsure, refuse the change
    QList<qint64> admins;
    while (query.value().next())
        admins.append(query.value().value(0).toLongLong());
    return admins.size() == 1 && admins.first() == userId;
}

void AccessRules::audit(const AccessIdentity &actor, const QString &action, const QString &target,
                        const QString &detail, qint64 nowMs)
{
    m_db.exec(QStringLiteral("INSERT INTO permission_audit(at, actor, action, target, detail) VALUES(?,?,?,?,?)"),
              {nowMs, actor.username, action, target, detail});
}

// The offset counts from page 1: page 3 with 20 entries skips 40. The total covers the whole
// table, not just the page returned.
Outcome<QPair<QJsonArray, qint64>> AccessRules::auditLog(const Pagination &page)
{
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM permission_audit"));
    auto q = m_db.exec(QStringLiteral("SELECT id, at, actor, action, target, detail FROM permission_audit "
                                      "ORDER BY id DESC LIMIT ? OFFSET ?"),
                       {page.pageSize, (page.page - 1) * page.pageSize});
    if (!count || !q)
        return Outcome<QPair<QJsonArray, qint64>>::failure(ApiError::storage(q ? count.error() : q.error()));
    QJsonArray entries;
    while (q.value().next()) {
        entries.append(QJsonObject{{QStringLiteral("id"), q.value().value(0).toLongLong()},
                                   {QStringLiteral("at"), q.value().value(1).toLongLong()},
                                   {QStringLiteral("actor"), q.value().value(2).toString()},
                                   {QStringLiteral("action"), q.value().value(3).toString()},
                                   {QStringLiteral("target"), q.value().value(4).toString()},
                                   {QStringLiteral("detail"), q.value().value(5).toString()}});
    }
    return qMakePair(entries, count.value().next() ? count.value().value(0).toLongLong() : 0);
}

} // namespace velmora::server
