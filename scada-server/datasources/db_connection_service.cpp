/*
 * Serves a project's SQLite files as named database connections and runs read queries on them. Ids
 * are checked and mapped to a file path in one place, the statement is checked next, and only then
 * is a short-lived connection opened for that one call. Listing tables and columns goes through
 * the same query path, so those calls get the same checks, row cap and JSON conversion. The object
 * keeps no open connection between calls; its only state is the data directory. Seeding the demo
 * database is the one operation that opens a file for writing.
 */
#include "scada-server/datasources/db_connection_service.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace velmora::server::datasources {

namespace {

// Ids become parts of a file path. Slashes, dots and the empty name do not match, so an id cannot
// point to a parent folder.
bool validName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

// A connection to one file, closed and removed when it goes.
class ScopedSqlite
{
public:
    // Qt keeps connections in a registry by name, and adding a name again replaces the earlier
    // connection. A fresh UUID for each object keeps simultaneous ones apart.
    ScopedSqlite(const QString &file, bool readOnly) :
        m_name(QStringLiteral("dbconn-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // Connect options take effect at open(), so they must be set before it. The timeout lets a
        // locked file be retried for up to 1000 ms before the call fails.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        m_open = db.open();
        // A second barrier besides the read-only open: SQLite itself then refuses statements that
        // change the database.
        if (m_open && readOnly)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = ON"));
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~ScopedSqlite()
    {
        {
            // The inner block destroys this handle before removeDatabase, which warns and leaves
            // queries unusable if a handle is still alive. The argument false keeps the lookup
            // from reopening the connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    QString error() const { return m_error; }
    // Handles and queries made from this must be gone before the ScopedSqlite is; declaring them
    // after it in the same scope ensures that.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

// Maps one SQLite cell to JSON. Numbers become doubles, which hold integers exactly up to 2^53,
// and a blob becomes base64 text: the bytes 01 02 give "AQI=".
QJsonValue jsonOf(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return value.toString();
    }
}

} // namespace

DbConnectionService::DbConnectionService(QString dataDir) : m_dataDir(std::move(dataDir)) {}

// Builds the path only after both ids pass validName. For project "p1" and connection "plant" it
// is <dataDir>/databases/p1/plant.sqlite.
Outcome<QString> DbConnectionService::fileOf(const QString &projectId, const QString &connectionId) const
{
    if (!validName(projectId) || !validName(connectionId))
        return Outcome<QString>::failure(ApiError::validation(QStringLiteral("Invalid project or connection id")));
    const QString file = m_dataDir + QStringLiteral("/databases/") + projectId + u'/' + connectionId
                         + QStringLiteral(".sqlite");
    // isFile() is false for a missing path and for a folder, so both end as "not found".
    if (!QFileInfo(file).isFile())
        return Outcome<QString>::failure(
            ApiError::notFound(QStringLiteral("Database connection not found with id: ") + connectionId));
    return file;
}

Outcome<QJsonArray> DbConnectionService::list(const QString &projectId) const
{
    if (!validName(projectId))
        return Outcome<QJsonArray>::failure(ApiError::validation(QStringLiteral("Invalid project id")));
    QJsonArray connections;
    const QDir folder(m_dataDir + QStringLiteral("/databases/") + projectId);
    // A project without a folder yields no entries, hence an empty array and not an error. Sorting
    // by name keeps the order stable.
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name)) {
        // The value of get() is taken unchecked, so names it would refuse are skipped first. For
        // "a.b.sqlite" the base name is "a.b", which fails on the dot.
        if (validName(file.completeBaseName()))
            connections.append(get(projectId, file.completeBaseName()).value());
    }
    return connections;
}

Outcome<QJsonObject> DbConnectionService::get(const QString &projectId, const QString &connectionId) const
{
    // Needed for its checks alone: the path is not returned, and the database is not opened.
    const Outcome<QString> file = fileOf(projectId, connectionId);
    if (!file)
        return Outcome<QJsonObject>::failure(file.error());
    return QJsonObject{{QStringLiteral("id"), connectionId},
                       {QStringLiteral("name"), connectionId},
                       {QStringLiteral("projectId"), projectId},
                       {QStringLiteral("dbType"), QStringLiteral("sqlite")},
                       {QStringLiteral("database"), connectionId}};
}

Outcome<QString> DbConnectionService::checkReadOnly(const QString &sql)
{
    QString statement = sql.trimmed();
    // Drops one closing semicolon, so "SELECT 1;" passes as "SELECT 1", while "SELECT 1;;" keeps
    // one and is refused below.
    if (statement.endsWith(u';'))
        statement.chop(1);
    // Tested after trimming, so a lone ";" counts as empty and outer spaces do not count towards
    // the length.
    if (statement.isEmpty() || statement.size() > MAX_SQL_CHARS)
        return Outcome<QString>::failure(
            ApiError::validation(QStringLiteral("The query is empty or too long"), QStringLiteral("sql")));
    // This is a plain text search, so a semicolon inside a quoted string is refused too; such a
    // value can be passed as a parameter.
    if (statement.contains(u';'))
        return Outcome<QString>::failure(
            ApiError::validation(QStringLiteral("One statement at a time"), QStringLiteral("sql")));
    // The word boundary rejects words such as "SELECTED". SQLite also allows WITH in front of
    // INSERT, UPDATE or DELETE; those pass here and are stopped by the read-only connection.
    static const QRegularExpression reading(QStringLiteral("^(SELECT|WITH)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!reading.match(statement).hasMatch())
        return Outcome<QString>::failure(
            ApiError::validation(QStringLiteral("Only read queries (SELECT or WITH) are allowed"),
                                 QStringLiteral("sql")));
    return statement;
}

Outcome<QJsonObject> DbConnectionService::query(const QString &projectId, const QString &connectionId,
                                                const QString &sql, const QJsonArray &params) const
{
    const Outcome<QString> file = fileOf(projectId, connectionId);
    if (!file)
        return Outcome<QJsonObject>::failure(file.error());
    const Outcome<QString> statement = checkReadOnly(sql);
    if (!statement)
        return Outcome<QJsonObject>::failure(statement.error());
    if (params.size() > MAX_PARAMS)
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Too many parameters"), QStringLiteral("params")));
    // Opened after the cheaper checks. It is declared before the query so that it is destroyed
    // after it, as removing the connection requires.
    ScopedSqlite connection(file.value(), true);
    if (!connection.open())
        return Outcome<QJsonObject>::failure(ApiError::storage(connection.error()));
    QSqlQuery query(connection.db());
    // Rows are read once from first to last, so Qt need not cache them; the setting must precede
    // execution.
    query.setForwardOnly(true);
    if (!query.prepare(statement.value()))
        return Outcome<QJsonObject>::failure(ApiError::badRequest(query.lastError().databaseText()));
    // Values bind by position, the first to the first placeholder. Arrays and objects have no SQL
    // counterpart here and end the call before anything runs.
    for (const QJsonValue &param : params) {
        if (param.isObject() || param.isArray())
            return Outcome<QJsonObject>::failure(
                ApiError::validation(QStringLiteral("Parameters are numbers, texts, booleans or null"),
                                     QStringLiteral("params")));
        query.addBindValue(param.toVariant());
    }
    // Errors in preparing or running the statement are reported as a bad request with the
    // database's own text, unlike a failure to open the file, which is a storage error.
    if (!query.exec())
        return Outcome<QJsonObject>::failure(ApiError::badRequest(query.lastError().databaseText()));
    // The column names come from the result's description, so they are present even when no row
    // matches.
    const QSqlRecord record = query.record();
    QJsonArray columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    QJsonArray rows;
    bool truncated = false;
    while (query.next()) {
        // Tested after next() has found another row: exactly 1000 rows are not marked truncated,
        // while a 1001st sets the flag and is left out.
        if (rows.size() == MAX_ROWS) {
            truncated = true;
            break;
        }
        QJsonObject row;
        // Cells are keyed by column name, so of two columns with the same name the later value
        // stays in the row, although "columns" lists both.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), jsonOf(query.value(i)));
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("columns"), columns},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("rowCount"), rows.size()},
                       {QStringLiteral("truncated"), truncated}};
}

Outcome<QJsonArray> DbConnectionService::tables(const QString &projectId, const QString &connectionId) const
{
    // sqlite_master is SQLite's own catalogue; the NOT LIKE keeps its internal tables out of the
    // list.
    const Outcome<QJsonObject> result = query(projectId, connectionId,
                                              QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                                             "'view') AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                                              {});
    if (!result)
        return Outcome<QJsonArray>::failure(result.error());
    QJsonArray names;
    for (const QJsonValue &row : result.value().value(QLatin1String("rows")).toArray())
        names.append(row.toObject().value(QLatin1String("name")));
    return names;
}

Outcome<QJsonArray> DbConnectionService::columns(const QString &projectId, const QString &connectionId,
                                                 const QString &table) const
{
    const Outcome<QJsonArray> known = tables(projectId, connectionId);
    if (!known)
        return known;
    if (!known.value().contains(table))
        return Outcome<QJsonArray>::failure(ApiError::notFound(QStringLiteral("Table not found with id: ") + table));
    const Outcome<QJsonObject> result = query(projectId, connectionId,
                                              QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    if (!result)
        return Outcome<QJsonArray>::failure(result.error());
    QJsonArray columnList;
    for (const QJsonValue &row : result.value().value(QLatin1String("rows")).toArray()) {
        columnList.append(QJsonObject{{QStringLiteral("columnName"), row.toObject().value(QLatin1String("name"))},
                                      {QStringLiteral("dataType"), row.toObject().value(QLatin1String("type"))}});
    }
    return columnList;
}

Status DbConnectionService::seedDemo(const QString &projectId) const
{
    const QString folder = m_dataDir + QStringLiteral("/databases/") + projectId;
    const QString file = folder + QStringLiteral("/plant.sqlite");
    // An existing file counts as done and is left untouched, so changes made to it survive later
    // calls.
    if (QFileInfo::exists(file))
        return Status();
    // SQLite creates a missing file but not its missing folders.
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Cannot create ") + folder);
    ScopedSqlite connection(file, false);
    if (!connection.open())
        return Status::failure(connection.error());
    QSqlQuery query(connection.db());
    const QStringList statements{
        QStringLiteral("CREATE TABLE readings (tag TEXT PRIMARY KEY, value REAL, unit TEXT, updated_at TEXT)"),
        QStringLiteral("INSERT INTO readings VALUES ('boiler_temp', 71.5, '℃', '2026-01-01T00:00:00Z'), "
                       "('boiler_pressure', 2.4, 'bar', '2026-01-01T00:00:00Z'), "
                       "('feed_flow', 13.2, 'm³/h', '2026-01-01T00:00:00Z')"),
        QStringLiteral("CREATE TABLE tanks (name TEXT PRIMARY KEY, level REAL, volume REAL)"),
        QStringLiteral("INSERT INTO tanks VALUES ('T1', 0.62, 40), ('T2', 0.35, 25)"),
    };
    // The statements run one by one because Qt's SQLite driver does not run several in one call,
    // and in this order because each INSERT needs its table.
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return Status::failure(query.lastError().text());
    }
    return Status();
}

} // namespace velmora::server::datasources
