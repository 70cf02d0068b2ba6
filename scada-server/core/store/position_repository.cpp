/*
 * Reads and writes the positions table and turns its rows into JSON for the API. Queries share one
 * column list, and positionJson reads it by index. Writes answer with the row read back through
 * stored(), so the client sees what the database holds. Failed statements become storage errors
 * and absent rows become "not found", except in stored(), which does not tell the two apart.
 */
#include "scada-server/core/store/position_repository.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {
// The column order is a contract with positionJson, which reads indexes 0 to 6. Callers append
// their own clause, which must start with a space.
const QString SELECT = QStringLiteral(
    "SELECT id, name, code, description, sort_order, created_at, updated_at FROM positions");

QJsonObject positionJson(const QSqlQuery &q)
{
    return {{QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("name"), q.value(1).toString()},
            {QStringLiteral("code"), q.value(2).toString()},
            {QStringLiteral("description"), q.value(3).toString()},
            {QStringLiteral("sortOrder"), q.value(4).toInt()},
            {QStringLiteral("createdAt"), q.value(5).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(6).toLongLong()}};
}

ApiError positionNotFound()
{
    return ApiError::notFound(QStringLiteral("Position"));
}
} // namespace

Outcome<QJsonArray> PositionRepository::list()
{
    // Positions with the same sort_order fall back to id, so the order stays stable between calls.
    auto q = m_db.exec(SELECT + QStringLiteral(" ORDER BY sort_order, id"));
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray positions;
    while (q.value().next())
        positions.append(positionJson(q.value()));
    return positions;
}

Outcome<QJsonObject> PositionRepository::get(const QString &id)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE id = ?"), {id});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(positionNotFound());
    return positionJson(q.value());
}

Outcome<QJsonObject> PositionRepository::create(const PositionFields &fields)
{
    auto q = m_db.exec(QStringLiteral("INSERT INTO positions(name, code, description, sort_order, updated_at, "
                                      "created_at) VALUES(?,?,?,?,?,?)"),
                       {fields.name, fields.code, fields.description, fields.sortOrder, m_clock(), m_clock()});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // The INSERT yields no row, so the new one is fetched by the id SQLite gave it.
    return stored(q.value().lastInsertId());
}

Outcome<QJsonObject> PositionRepository::update(const QString &id, const PositionFields &fields)
{
    auto q = m_db.exec(QStringLiteral("UPDATE positions SET name = ?, code = ?, description = ?, sort_order = ?, "
                                      "updated_at = ? WHERE id = ?"),
                       {fields.name, fields.code, fields.description, fields.sortOrder, m_clock(), id});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    // An UPDATE that matches no row is not an error in SQL. An unknown id shows up here instead,
    // when the read finds nothing and answers "not found".
    return stored(id);
}

Outcome<void> PositionRepository::remove(const QString &id)
{
    // Users holding this position do not block the delete: the foreign key in the users table sets
    // their position_id to NULL.
    auto q = m_db.exec(QStringLiteral("DELETE FROM positions WHERE id = ?"), {id});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(positionNotFound());
    return {};
}

// The row as written; any failure to read it back answers "not found", as a
// position deleted meanwhile would.
Outcome<QJsonObject> PositionRepository::stored(const QVariant &id)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE id = ?"), {id});
    if (!q || !q.value().next())
        return Outcome<QJsonObject>::failure(positionNotFound());
    return positionJson(q.value());
}

} // namespace velmora::server
