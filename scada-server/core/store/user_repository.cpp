/*
 * Writes accounts to the users table, searches it for ids, and turns database failures into API
 * errors. Statements run on the Database the repository refers to, and the writes take their
 * timestamps from the injected clock. Disabling a user or assigning a role or position also goes
 * through a shared check of the affected row count, so an id that matches no row is told apart
 * from a statement that failed. Changing the details and the password together is the one
 * operation that needs a transaction.
 */
#include "scada-server/core/store/user_repository.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {
// The outcome of an UPDATE of one user: unknown ids are "not found".
Outcome<void> changedOne(const Result<QSqlQuery> &q)
{
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    // An UPDATE whose WHERE matches nothing still succeeds as SQL, so the row count is what
    // reveals an unknown id.
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(ApiError::notFound(QStringLiteral("User")));
    return {};
}
} // namespace

Outcome<QPair<QList<qint64>, qint64>> UserRepository::find(const QString &keyword, const Pagination &page)
{
    // The surrounding wildcards make this a substring match; an empty keyword becomes "%%", which
    // matches any username that is not null.
    const QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
    const QString where = QStringLiteral(" WHERE username LIKE ? OR display_name LIKE ? OR email LIKE ?");
    // Both statements share the WHERE text and so need the same three bound patterns, one per
    // column. The count has no LIMIT, so it covers the matches beyond the page too.
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM users") + where, {pattern, pattern, pattern});
    // Pages count from 1: page 3 with a page size of 20 skips (3 - 1) * 20 = 40 rows. The fixed
    // order by id keeps neighbouring pages from overlapping while the table is unchanged.
    auto rows = m_db.exec(QStringLiteral("SELECT id FROM users") + where
                              + QStringLiteral(" ORDER BY id LIMIT ? OFFSET ?"),
                          {pattern, pattern, pattern, page.pageSize, (page.page - 1) * page.pageSize});
    if (!count || !rows)
        return Outcome<QPair<QList<qint64>, qint64>>::failure(ApiError::storage(count ? rows.error() : count.error()));
    QList<qint64> ids;
    while (rows.value().next())
        ids.append(rows.value().value(0).toLongLong());
    // The count query still stands before its single row, so next() has to move onto it before the
    // value can be read.
    return qMakePair(ids, count.value().next() ? count.value().value(0).toLongLong() : 0);
}

Outcome<qint64> UserRepository::create(const NewUser &user)
{
    // The literal 1 makes a new account start enabled.
    auto q = m_db.exec(QStringLiteral("INSERT INTO users(username, password_hash, email, display_name, role_id, "
                                      "position_id, enabled, created_at, updated_at) VALUES(?,?,?,?,?,?,1,?,?)"),
                       {user.username, user.passwordHash, user.email, user.displayName, user.roleId, user.positionId,
                        m_clock(), m_clock()});
    if (!q)
        return Outcome<qint64>::failure(ApiError::validation(QStringLiteral("Invalid role or position")));
    return q.value().lastInsertId().toLongLong();
}

Outcome<void> UserRepository::update(qint64 id, const QString &email, const QString &displayName, bool enabled,
                                     const QString &passwordHash)
{
    // Two statements may run here; the transaction groups the new details and the new password
    // hash into one change.
    const Status saved = m_db.transaction([&]() -> Status {
        auto q = m_db.exec(QStringLiteral("UPDATE users SET email = ?, display_name = ?, enabled = ?, "
                                          "updated_at = ? WHERE id = ?"),
                           {email, displayName, enabled, m_clock(), id});
        // The second statement reuses q, so the result returned below is that of the last
        // statement that ran. It runs only after the first succeeded, which has already set
        // updated_at.
        if (q && !passwordHash.isEmpty())
            q = m_db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {passwordHash, id});
        return q ? Status() : Status::failure(q.error());
    });
    return saved ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(saved.error()));
}

Outcome<void> UserRepository::updateProfile(qint64 id, const QString &displayName, const QString &email)
{
    auto q = m_db.exec(QStringLiteral("UPDATE users SET display_name = ?, email = ?, updated_at = ? WHERE id = ?"),
                       {displayName, email, m_clock(), id});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

Outcome<void> UserRepository::setPasswordHash(qint64 id, const QString &passwordHash)
{
    auto q = m_db.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                       {passwordHash, m_clock(), id});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

Outcome<void> UserRepository::disable(qint64 id)
{
    return changedOne(
        m_db.exec(QStringLiteral("UPDATE users SET enabled = 0, updated_at = ? WHERE id = ?"), {m_clock(), id}));
}

Outcome<void> UserRepository::setRole(qint64 id, qint64 roleId)
{
    return changedOne(m_db.exec(QStringLiteral("UPDATE users SET role_id = ?, updated_at = ? WHERE id = ?"),
                                {roleId, m_clock(), id}));
}

Outcome<void> UserRepository::setPosition(qint64 id, const QVariant &positionId)
{
    auto q = m_db.exec(QStringLiteral("UPDATE users SET position_id = ?, updated_at = ? WHERE id = ?"),
                       {positionId, m_clock(), id});
    // A failed statement is blamed on the position and tied to the positionId field. This has to
    // come before changedOne, which would report it as a storage error.
    if (!q)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("Unknown position"), QStringLiteral("positionId")));
    return changedOne(q);
}

} // namespace velmora::server
