/*
 * Polls a database through the server's query route and turns the returned rows into tag values.
 * connect() runs the first query and arms the tick timer once that query has settled; later ticks
 * start further queries. query() covers a whole poll including its retries, and attempt() sends
 * one request within it. Each attempt takes a new m_attemptId, and callbacks that carry an older
 * one are ignored, which is how timeouts and disconnect() get rid of late replies.
 */
#include "data/sources/sql_query_driver.h"

#include "data/sources/json_text.h"

#include <QJsonArray>

namespace velmora::data {

namespace {
constexpr int QUERY_TIMEOUT_MS = 30000;
}

SqlQueryDriver::SqlQueryDriver(Clock &clock, DataHttpClient &http) :
    AbstractBaseDriver(clock, QStringLiteral("SqlQueryDriver")),
    m_http(http),
    m_tickTimer(clock),
    m_timeoutTimer(clock)
{
}

SqlQueryDriver::~SqlQueryDriver() = default;

QString SqlQueryDriver::queryText(const QJsonObject &settings)
{
    // A written query wins over the table settings.
    const QString query = settings.value(QLatin1String("query")).toString();
    if (!query.isEmpty())
        return query;
    const QString table = settings.value(QLatin1String("tableName")).toString();
    const QJsonValue columns = settings.value(QLatin1String("columns"));
    // The columns must be a list, though it may be empty: table "t" gives "SELECT a, b FROM t" for
    // ["a","b"] and "SELECT * FROM t" for []. Without a list there is no query at all.
    if (table.isEmpty() || !columns.isArray())
        return {};
    QStringList names;
    for (const QJsonValue &column : columns.toArray())
        names.append(column.toString());
    return QStringLiteral("SELECT ") + (names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", ")))
           + QStringLiteral(" FROM ") + table;
}

QString SqlQueryDriver::routeFor(const QString &projectId, const QString &connectionId)
{
    if (projectId.isEmpty() || connectionId.isEmpty())
        return {};
    // Encoding keeps a slash in an id within its path segment, as "a/b" becomes "a%2Fb". Both ids
    // go into one arg() call because such text can itself contain "%2", which a second call would
    // take for a placeholder.
    return QStringLiteral("/api/v1/projects/%1/db-connections/%2/query")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(projectId)),
             QString::fromLatin1(QUrl::toPercentEncoding(connectionId)));
}

TagValues SqlQueryDriver::convert(const QJsonValue &body, const QStringList &subscribed, qint64 startedAt,
                                  const QJsonObject &columnTags)
{
    QJsonValue rows = body;
    // Accepts a bare list of rows, {rows: [...]}, {data: [...]} and {data: {rows: [...]}}. Another
    // shape ends as an empty list and so gives no values.
    if (!rows.isArray() && body.isObject()) {
        const QJsonObject object = body.toObject();
        rows = object.contains(QLatin1String("rows")) ? object.value(QLatin1String("rows"))
                                                      : object.value(QLatin1String("data"));
        // The server's envelope wraps {columns, rows} in `data`.
        if (rows.isObject())
            rows = rows.toObject().value(QLatin1String("rows"));
    }
    TagValues values;
    for (const QJsonValue &row : rows.toArray()) {
        if (!row.isObject())
            continue;
        QJsonObject record;
        const QJsonObject columns = row.toObject();
        // Renames columns to tags, and a column without a mapping keeps its name: with {"temp":
        // "T1"}, the row {"temp": 20, "hum": 5} becomes T1 = 20 and hum = 5. Subscriptions are
        // matched against the new names.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            record.insert(columnTags.value(it.key()).toString(it.key()), it.value());
        // Subscribed tags are delivered whatever their name; the underscore filter below applies
        // only when nothing is subscribed. Every row adds its own values, so a tag can occur once
        // per row, in row order.
        if (!subscribed.isEmpty()) {
            for (const QString &tag : subscribed) {
                if (record.contains(tag))
                    values.append(TagValue{tag, record.value(tag), quality::GOOD, startedAt, QString(SOURCE_ID)});
            }
            continue;
        }
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (!it.key().startsWith(u'_'))
                values.append(TagValue{it.key(), it.value(), quality::GOOD, startedAt, QString(SOURCE_ID)});
        }
    }
    return values;
}

void SqlQueryDriver::connect(const QJsonObject &config, Settled settled)
{
    setRawConfig(config);
    m_settings = config.value(QLatin1String("config")).toObject();
    m_projectId = config.value(QLatin1String("projectId")).toString();
    // A "sql" source shows as connecting until its first answer, other types as connected at once.
    setStatus(config.value(QLatin1String("type")).toString() == QLatin1String("sql") ? driver_status::CONNECTING
                                                                                     : driver_status::CONNECTED);
    query([this, alive = aliveToken(), settled = std::move(settled)](const Status &status) {
        // Tested before any member is touched, as the driver may be gone by the time the query
        // settles.
        if (alive.expired())
            return;
        // Armed whether the first query succeeded or failed, so a failed start is tried again on
        // later ticks. Empty settings give nothing to poll.
        if (!m_tickTimer.active() && !m_settings.isEmpty()) {
            const qint64 interval = qint64(m_settings.value(QLatin1String("interval")).toDouble(DEFAULT_INTERVAL_MS));
            m_tickTimer.start(interval > 0 ? interval : DEFAULT_INTERVAL_MS, [this] { tick(); });
        }
        if (settled)
            settled(status);
    });
}

void SqlQueryDriver::disconnect()
{
    m_tickTimer.stop();
    m_timeoutTimer.stop();
    cancelRetry();
    // Makes a reply still on its way carry an outdated id, so it is dropped when it arrives.
    ++m_attemptId;
    m_inFlight = false;
    m_settings = {};
    setRawConfig({});
    clearStaleData();
    setStatus(driver_status::DISCONNECTED);
}

void SqlQueryDriver::tick()
{
    const qint64 interval = qint64(m_settings.value(QLatin1String("interval")).toDouble(DEFAULT_INTERVAL_MS));
    // Armed again first, so the rhythm goes on even when this tick is skipped because a query or
    // its retries are still running.
    m_tickTimer.start(interval > 0 ? interval : DEFAULT_INTERVAL_MS, [this] { tick(); });
    if (!m_inFlight)
        query([](const Status &) {});
}

void SqlQueryDriver::query(std::function<void(const Status &)> finished)
{
    // Stays set across retries, since the callback below runs only at the final outcome.
    m_inFlight = true;
    resetRetries();
    attempt([this, finished = std::move(finished)](const Status &status) {
        m_inFlight = false;
        finished(status);
    });
}

void SqlQueryDriver::attempt(std::function<void(const Status &)> finished)
{
    const QString sql = queryText(m_settings);
    // Having no query counts as success, and no request is sent.
    if (sql.isEmpty()) {
        finished(Status());
        return;
    }
    const QString route = routeFor(m_projectId, m_settings.value(QLatin1String("connectionId")).toString());
    // Fails without a retry, because another attempt would meet the same missing ids.
    if (route.isEmpty()) {
        setStatus(driver_status::ERROR);
        setLastError(QStringLiteral("SQL source needs a project and a database connection"));
        finished(Status::failure(lastError()));
        return;
    }
    DataHttpRequest request;
    request.url = QUrl(route);
    request.method = "POST";
    request.timeoutMs = QUERY_TIMEOUT_MS;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    QJsonObject body{{QStringLiteral("sql"), sql}};
    if (m_settings.value(QLatin1String("params")).isArray())
        body.insert(QStringLiteral("params"), m_settings.value(QLatin1String("params")));
    request.body = jsonText(body);
    // The values carry the time at which this attempt began, not when its answer arrived. A retry
    // takes a new time.
    const qint64 startedAt = clock().nowMs();
    const quint64 attemptId = ++m_attemptId;
    // Shared by the timeout, HTTP and parse failures: the first callback makes another attempt,
    // the second reports the final failure to the poll.
    auto failed = [this, finished](const QString &error) {
        retryOrGiveUp(
            error, quality::STALE, [this, finished] { attempt(finished); },
            [this, finished] { finished(Status::failure(lastError())); });
    };
    m_timeoutTimer.start(QUERY_TIMEOUT_MS, [this, attemptId, failed] {
        if (attemptId != m_attemptId)
            return;
        // Outdates this attempt before the failure is handled, so a late reply cannot settle it a
        // second time.
        ++m_attemptId;
        failed(QStringLiteral("SQL query timed out"));
    });
    m_http.send(request, [this, alive = aliveToken(), attemptId, startedAt, failed,
                          finished](const DataHttpReply &reply) {
        // The token comes first, because m_attemptId can be read only while the driver exists.
        if (alive.expired() || attemptId != m_attemptId)
            return;
        m_timeoutTimer.stop();
        if (!reply.success()) {
            // When the server was reached the HTTP status explains the failure, otherwise the
            // client's own error does.
            failed(reply.reached ? QStringLiteral("SQL query failed: HTTP %1").arg(reply.status) : reply.error);
            return;
        }
        QString parseError;
        const auto parsed = parseJson(reply.body, &parseError);
        if (!parsed) {
            failed(QStringLiteral("SQL query failed: ") + parseError);
            return;
        }
        const TagValues values = convert(*parsed, subscribedTags(), startedAt,
                                         m_settings.value(QLatin1String("columnTags")).toObject());
        setStatus(driver_status::CONNECTED);
        setLastError({});
        resetRetries();
        // Settles the poll before delivering, so on connect the caller gets its status ahead of
        // the first values.
        finished(Status());
        // An empty result still counts as a success but leaves the stored stale data as it was.
        if (!values.isEmpty()) {
            setStaleData(values);
            deliver(values);
        }
    });
}

} // namespace velmora::data
