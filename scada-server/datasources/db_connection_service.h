#pragma once

#include "scada-server/core/api/api_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace velmora::server::datasources {

// A project's database connections in the stand-in: one SQLite file each under
// <dataDir>/databases/<projectId>/<connectionId>.sqlite. Queries are read-only
// (a read-only handle with query_only on, one SELECT/WITH statement),
// parameterised and capped in rows.
class DbConnectionService
{
public:
    static constexpr int MAX_ROWS = 1000;
    static constexpr int MAX_PARAMS = 100;
    static constexpr int MAX_SQL_CHARS = 10000;

    explicit DbConnectionService(QString dataDir);

    Outcome<QJsonArray> list(const QString &projectId) const;
    Outcome<QJsonObject> get(const QString &projectId, const QString &connectionId) const;
    Outcome<QJsonArray> tables(const QString &projectId, const QString &connectionId) const;
    Outcome<QJsonArray> columns(const QString &projectId, const QString &connectionId, const QString &table) const;
    // {columns, rows (records by column name), rowCount, truncated}
    Outcome<QJsonObject> query(const QString &projectId, const QString &connectionId, const QString &sql,
                               const QJsonArray &params) const;

    // The demo project's "plant" database, made once.
    Status seedDemo(const QString &projectId) const;

    // The statement as it may run, or why it may not.
    static Outcome<QString> checkReadOnly(const QString &sql);

private:
    Outcome<QString> fileOf(const QString &projectId, const QString &connectionId) const;

    QString m_dataDir;
};

} // namespace velmora::server::datasources
