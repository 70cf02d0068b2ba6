/*
 * Wraps one SQLite connection: open() configures it and brings the schema up to date before
 * handing it out. Statements go through exec(), which turns Qt's SQL errors into results, and
 * transaction() groups them, with nested calls joining the outer one. Settings are key/value rows
 * on top of exec(), and the schema version lives in SQLite's user_version.
 */
#include "scada-server/core/store/database.h"

#include "scada-server/core/store/schema.h"

#include <QAtomicInt>
#include <QSqlError>

namespace velmora::server {

namespace {
// Gives each connection in the process its own name, as Qt's registry requires. Relaxed order is
// enough because only uniqueness matters.
QAtomicInt connectionCounter;
}

Database::Database(QSqlDatabase db, QString connectionName) :
    m_db(std::move(db)),
    m_connectionName(std::move(connectionName))
{
}

Database::~Database()
{
    m_db.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is cleared
    // before removeDatabase().
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

Result<std::unique_ptr<Database>> Database::open(const QString &filePath)
{
    using R = Result<std::unique_ptr<Database>>;
    const QString name = QStringLiteral("velmora-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        // The error text must be fetched before the handle is reset on the next line.
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return R::failure(QStringLiteral("cannot open database %1: %2").arg(filePath, error));
    }
    std::unique_ptr<Database> database(new Database(db, name));
    // WAL with NORMAL sync: every transaction is atomic and survives a crash of
    // the server; only a power loss can drop the last commits. A sync per commit
    // (FULL) halved the page-save throughput under load.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
        if (auto r = database->exec(QString::fromLatin1(pragma)); !r)
            return R::failure(r.error());
    }
    if (Status migrated = database->migrate(); !migrated)
        return R::failure(migrated.error());
    return R(std::move(database));
}

// A new database file reports 0, so migrate() starts with the first step.
int Database::schemaVersion() const
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("PRAGMA user_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

Result<QSqlQuery> Database::exec(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        return Result<QSqlQuery>::failure(QStringLiteral("SQL prepare failed: %1").arg(query.lastError().text()));
    for (const QVariant &value : bindings) {
        // A null QString means "empty text" here; SQL NULL is bound as QVariant().
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        return Result<QSqlQuery>::failure(QStringLiteral("SQL failed: %1").arg(query.lastError().text()));
    return query;
}

Status Database::transaction(const std::function<Status()> &work)
{
    // A nested call issues no BEGIN of its own. Its failure rolls nothing back by itself; the
    // outer work must return that failure to undo the whole.
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        Status status = work();
        --m_transactionDepth;
        return status;
    }
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // midway through the work.
    if (auto begun = exec(QStringLiteral("BEGIN IMMEDIATE")); !begun)
        return Status::failure(begun.error());
    m_transactionDepth = 1;
    Status status = work();
    m_transactionDepth = 0;
    if (status) {
        if (auto committed = exec(QStringLiteral("COMMIT")); !committed) {
            // A failed COMMIT can leave the transaction open, which would make the next BEGIN
            // fail.
            exec(QStringLiteral("ROLLBACK"));
            return Status::failure(committed.error());
        }
        return status;
    }
    exec(QStringLiteral("ROLLBACK"));
    return status;
}

QVariant Database::setting(const QString &key, const QVariant &fallback)
{
    auto query = exec(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    // The fallback covers a missing key and a failed query alike.
    if (query && query.value().next())
        return query.value().value(0);
    return fallback;
}

Status Database::setSetting(const QString &key, const QVariant &value)
{
    auto query = exec(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                      {key, value});
    return query ? Status() : Status::failure(query.error());
}

Status Database::migrate()
{
    const QList<QStringList> &steps = schemaMigrations();
    // The version counts applied steps: at version 2 with four steps, steps[2] and steps[3] run
    // and the version ends at 4.
    for (int version = schemaVersion(); version < steps.size(); ++version) {
        Status applied = transaction([&]() -> Status {
            for (const QString &statement : steps[version]) {
                if (auto r = exec(statement); !r)
                    return Status::failure(QStringLiteral("migration %1: %2").arg(version + 1).arg(r.error()));
            }
            auto r = exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
            return r ? Status() : Status::failure(r.error());
        });
        if (!applied)
            return applied;
    }
    return {};
}

} // namespace velmora::server
