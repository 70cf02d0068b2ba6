#pragma once

#include "core/base/result.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

namespace velmora::server {

// The server's SQLite file: WAL journal, foreign keys, schema
// migrations applied in order at open. Single-threaded: used on the server thread.
class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static Result<std::unique_ptr<Database>> open(const QString &filePath);

    int schemaVersion() const;
    QSqlDatabase &handle() { return m_db; }

    // Prepares and runs one statement with positional bindings.
    Result<QSqlQuery> exec(const QString &sql, const QVariantList &bindings = {});
    // Runs `work` inside one transaction; commits when it succeeds, rolls back
    // otherwise. Nested calls join the outer transaction.
    Status transaction(const std::function<Status()> &work);

    QVariant setting(const QString &key, const QVariant &fallback = {});
    Status setSetting(const QString &key, const QVariant &value);

private:
    explicit Database(QSqlDatabase db, QString connectionName);
    Status migrate();

    QSqlDatabase m_db;
    QString m_connectionName;
    int m_transactionDepth = 0;
};

} // namespace velmora::server
