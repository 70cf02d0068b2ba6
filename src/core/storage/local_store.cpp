/*
 * Keeps key/value texts and preview page records in one SQLite database. The constructor tries the
 * file through openFile() and turns to openInMemory() when that fails; both use prepareSchema(),
 * so the rest of the class works the same on either. Each method fetches the connection by its
 * name instead of holding a handle, and writes go through runInTransaction(), which commits on
 * success and rolls back on failure. itemChanged is emitted after the commit, so a listener that
 * reads the key back sees the new state.
 */
#include "core/storage/local_store.h"

#include "core/base/qt_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>

namespace velmora {

namespace {

// Written to the meta table each time the schema is prepared.
constexpr int SCHEMA_VERSION = 1;

std::unique_ptr<LocalStore> &sharedInstance()
{
    static std::unique_ptr<LocalStore> store;
    return store;
}

// Qt keeps connections in a process-wide registry, where adding a name again replaces the earlier
// connection. The counter gives each store its own name, so two stores can exist side by side.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("velmora-local-store-%1").arg(counter.fetch_add(1));
}

Status queryFailure(const QString &what, const QSqlQuery &query)
{
    return Status::failure(what + QStringLiteral(": ") + query.lastError().text());
}

// The handle is taken by value, but a copied QSqlDatabase still refers to the same connection. On
// failure the SQL text itself becomes the start of the message.
Status exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return queryFailure(sql, query);
    return {};
}

// A null QString binds as SQL NULL; stored texts are never null.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Reads columns by position, so a SELECT used with it must list pageId, pageName, pageData and
// timestamp in that order. The values are copied out, and the record outlives the query.
PreviewPageRecord recordFrom(const QSqlQuery &query)
{
    return {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toLongLong()};
}

} // namespace

// The clock is kept as a reference, so one passed in must outlive the store. Construction doesn't
// report failure to the caller directly: isPersistent() and openError() tell which database is in
// use.
LocalStore::LocalStore(const QString &filePath, const Clock *clock, QObject *parent) :
    QObject(parent),
    m_filePath(filePath),
    m_connectionName(nextConnectionName()),
    m_clock(clock ? *clock : QtClock::shared())
{
    const Status opened = openFile();
    if (opened.ok()) {
        m_persistent = true;
        return;
    }
    m_openError = QStringLiteral("The local storage file %1 can't be used (%2). Settings are kept in memory "
                                 "until the program ends; the file was left untouched.")
                      .arg(QDir::toNativeSeparators(m_filePath), opened.error());
    qWarning().noquote() << "[LocalStore]" << m_openError;
    openInMemory();
}

LocalStore::~LocalStore()
{
    {
        // The inner block destroys the handle before removeDatabase(), which needs that no handle
        // to the connection is left. The `false` keeps the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString LocalStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/velmora.sqlite");
}

LocalStore &LocalStore::instance()
{
    auto &store = sharedInstance();
    if (!store)
        store = std::make_unique<LocalStore>(defaultFilePath());
    return *store;
}

// Destroys the store installed before, if there is one, so references obtained earlier from
// instance() must no longer be used.
void LocalStore::installInstance(std::unique_ptr<LocalStore> store)
{
    sharedInstance() = std::move(store);
}

// Leaves the connection registered and open on success, and unregistered on failure, so that
// openInMemory() can add the same name afresh.
Status LocalStore::openFile()
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return Status::failure(QStringLiteral("the folder can't be created"));
    // A missing file is fine, because SQLite creates it. Something that exists but isn't a regular
    // file, such as a folder, is refused here.
    if (info.exists() && !info.isFile())
        return Status::failure(QStringLiteral("it is not a file"));

    Status prepared;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_filePath);
        // Another velmora process may hold the write lock for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        // SQLite hardly touches the file on open, so success here proves little. prepareSchema()
        // does the reading and writing that shows whether the file is usable.
        prepared = db.open() ? prepareSchema() : Status::failure(db.lastError().text());
        if (!prepared.ok())
            db.close();
    }
    // Removed only once no handle to the connection is left.
    if (!prepared.ok())
        QSqlDatabase::removeDatabase(m_connectionName);
    return prepared;
}

void LocalStore::openInMemory()
{
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    // Clears the options, so a connection that was already registered doesn't carry over those set
    // for the file.
    db.setConnectOptions();
    if (!db.open() || !prepareSchema().ok())
        qCritical().noquote() << "[LocalStore] the in-memory store can't be opened:" << db.lastError().text();
}

// Runs on an open connection, for the file as well as for the in-memory database. The order
// matters: the integrity check comes before anything is changed, and the tables must exist before
// the version is written to meta. Running it on a prepared database is harmless to the stored
// rows, since tables are created only if absent.
Status LocalStore::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    {
        // Reading the header first turns a foreign or damaged file into a clear error.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
            return queryFailure(QStringLiteral("integrity check"), check);
        // A sound database answers with the single row "ok"; otherwise the rows describe problems,
        // and the first one goes into the error.
        if (check.value(0).toString() != QLatin1String("ok"))
            return Status::failure(QStringLiteral("integrity check: ") + check.value(0).toString());
    }
    // WAL lets readers go on while another connection writes, and FULL syncs the log at each
    // commit. An in-memory database can't use WAL: SQLite keeps its own mode there without an
    // error, so the same list serves both cases.
    for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                            "CREATE TABLE IF NOT EXISTS items (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                            "CREATE TABLE IF NOT EXISTS previewPages (pageId TEXT PRIMARY KEY, pageName TEXT NOT "
                            "NULL, pageData TEXT NOT NULL, timestamp INTEGER NOT NULL)"}) {
        const Status s = exec(db, QString::fromLatin1(sql));
        if (!s.ok())
            return s;
    }
    // A real write: a read-only file or folder fails here, not on the user's first save.
    QSqlQuery stamp(db);
    stamp.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('schemaVersion', ?)"));
    stamp.addBindValue(QString::number(SCHEMA_VERSION));
    if (!stamp.exec())
        return queryFailure(QStringLiteral("write check"), stamp);
    return {};
}

qint64 LocalStore::now() const
{
    return m_clock.nowMs();
}

// Runs `body` between begin and commit; a failure from either one undoes all that the body wrote.
// SQLite doesn't nest transactions, so a body must not call a method that uses runInTransaction()
// itself.
Status LocalStore::runInTransaction(const std::function<Status()> &body)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        return Status::failure(QStringLiteral("local storage: ") + db.lastError().text());
    Status result = body();
    if (result.ok() && db.commit())
        return result;
    // The reason is read before the rollback, which could replace the connection's last error.
    const QString reason = result.ok() ? db.lastError().text() : result.error();
    db.rollback();
    return Status::failure(QStringLiteral("local storage: ") + reason);
}

// A failed query reads the same as an absent key. An empty stored text is still a value, not
// nullopt.
std::optional<QString> LocalStore::getItem(const QString &key) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT value FROM items WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toString();
}

Status LocalStore::setItem(const QString &key, const QString &value)
{
    const Status s = runInTransaction([&]() -> Status {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO items (key, value) VALUES (?, ?)"));
        query.addBindValue(key);
        // The value column is NOT NULL, so a null QString is stored as an empty text instead of
        // failing the write.
        query.addBindValue(text(value));
        if (!query.exec())
            return queryFailure(QStringLiteral("write of ") + key, query);
        return {};
    });
    if (s.ok())
        emit itemChanged(key);
    return s;
}

// Removing an absent key succeeds, but emits nothing because no row was affected.
Status LocalStore::removeItem(const QString &key)
{
    int removed = 0;
    const Status s = runInTransaction([&]() -> Status {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(QStringLiteral("DELETE FROM items WHERE key = ?"));
        query.addBindValue(key);
        if (!query.exec())
            return queryFailure(QStringLiteral("removal of ") + key, query);
        removed = query.numRowsAffected();
        return {};
    });
    if (s.ok() && removed > 0)
        emit itemChanged(key);
    return s;
}

QStringList LocalStore::keys() const
{
    QStringList out;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(QStringLiteral("SELECT key FROM items ORDER BY key"))) {
        while (query.next())
            out.append(query.value(0).toString());
    }
    return out;
}

Status LocalStore::clear()
{
    // The keys are collected before the delete, as afterwards nothing would be left to name in the
    // signals.
    const QStringList removed = keys();
    const Status s = runInTransaction(
        [&] { return exec(QSqlDatabase::database(m_connectionName, false), QStringLiteral("DELETE FROM items")); });
    if (s.ok()) {
        for (const QString &key : removed)
            emit itemChanged(key);
    }
    return s;
}

Status LocalStore::putPreviewPage(const PreviewPageRecord &record)
{
    return putPreviewPages({record});
}

// All records go in or none: an empty id or a failed write in the third record also undoes the
// first two. A record whose id is already stored replaces the old row, and an empty list succeeds.
Status LocalStore::putPreviewPages(const std::vector<PreviewPageRecord> &records)
{
    return runInTransaction([&]() -> Status {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO previewPages (pageId, pageName, pageData, timestamp) "
                                     "VALUES (?, ?, ?, ?)"));
        // One prepared statement serves all records; the four positions are bound anew on each
        // round.
        for (const PreviewPageRecord &r : records) {
            if (r.pageId.isEmpty())
                return Status::failure(QStringLiteral("a preview page needs an id"));
            query.bindValue(0, r.pageId);
            query.bindValue(1, text(r.pageName));
            query.bindValue(2, text(r.pageData));
            query.bindValue(3, r.timestamp);
            if (!query.exec())
                return queryFailure(QStringLiteral("write of preview page ") + r.pageId, query);
        }
        return {};
    });
}

// Not const, because reading an expired record deletes it. Absent, expired and unreadable records
// all give nullopt.
std::optional<PreviewPageRecord> LocalStore::previewPage(const QString &pageId)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT pageId, pageName, pageData, timestamp FROM previewPages WHERE pageId = ?"));
    query.addBindValue(pageId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    PreviewPageRecord record = recordFrom(query);
    // Ends the read before removePreviewPage() starts its own transaction on the same connection.
    query.finish();
    // The limit is 300000 ms: a record of exactly that age is still returned, one of 300001 ms is
    // not. purgeExpiredPreviewPages() draws the line at the same place.
    if (now() - record.timestamp > DATA_EXPIRY_MS) {
        removePreviewPage(pageId);
        return std::nullopt;
    }
    return record;
}

std::optional<PreviewPageRecord> LocalStore::storedPreviewPage(const QString &pageId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (pageId.isEmpty()) {
        // Ids compare as text, not as numbers: of "p10" and "p9", "p9" is the greatest.
        query.prepare(QStringLiteral("SELECT pageId, pageName, pageData, timestamp FROM previewPages "
                                     "ORDER BY pageId DESC LIMIT 1"));
    } else {
        query.prepare(
            QStringLiteral("SELECT pageId, pageName, pageData, timestamp FROM previewPages WHERE pageId = ?"));
        query.addBindValue(pageId);
    }
    if (!query.exec() || !query.next())
        return std::nullopt;
    return recordFrom(query);
}

// Purges first, so the query needs no age test of its own. Records come oldest first.
std::vector<PreviewPageRecord> LocalStore::previewPages()
{
    purgeExpiredPreviewPages();
    std::vector<PreviewPageRecord> out;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(
            QStringLiteral("SELECT pageId, pageName, pageData, timestamp FROM previewPages ORDER BY timestamp"))) {
        while (query.next())
            out.push_back(recordFrom(query));
    }
    return out;
}

Status LocalStore::removePreviewPage(const QString &pageId)
{
    return runInTransaction([&]() -> Status {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(QStringLiteral("DELETE FROM previewPages WHERE pageId = ?"));
        query.addBindValue(pageId);
        if (!query.exec())
            return queryFailure(QStringLiteral("removal of preview page ") + pageId, query);
        return {};
    });
}

Status LocalStore::clearPreviewPages()
{
    return runInTransaction([&] {
        return exec(QSqlDatabase::database(m_connectionName, false), QStringLiteral("DELETE FROM previewPages"));
    });
}

// Drops expired records in a single statement, comparing stored times with a cutoff instead of
// reading each record. With a clock at 1000000 the cutoff is 700000, and a record stamped 700000
// stays.
int LocalStore::purgeExpiredPreviewPages()
{
    int removed = 0;
    runInTransaction([&]() -> Status {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(QStringLiteral("DELETE FROM previewPages WHERE timestamp < ?"));
        query.addBindValue(now() - DATA_EXPIRY_MS);
        if (!query.exec())
            return queryFailure(QStringLiteral("expiry of preview pages"), query);
        removed = query.numRowsAffected();
        return {};
    });
    return removed;
}

} // namespace velmora
