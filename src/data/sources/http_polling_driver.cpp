/*
 * Polls a JSON endpoint at a fixed interval and turns each reply into tag values. A poll is one or
 * more attempts: poll() starts it, attempt() sends the request, and onReply() or the time-out ends
 * the attempt, with failures passing through fail() to the base class's retry logic. finishPoll()
 * closes the poll and runs those waiting for it. m_inFlight spans the whole poll, retries
 * included, while m_attemptId marks the one attempt whose answer still counts.
 */
#include "data/sources/http_polling_driver.h"

#include "core/graphics/json_path.h"
#include "data/sources/json_text.h"

#include <QJsonArray>

namespace velmora::data {

namespace {

// Unlike an empty text or a zero, which win as they are, only a missing or null flat value gives
// way to the nested one.
QJsonValue firstOf(const QJsonObject &flat, const QString &flatKey, const QJsonObject &nested, const QString &nestedKey)
{
    const QJsonValue value = flat.value(flatKey);
    return value.isUndefined() || value.isNull() ? nested.value(nestedKey) : value;
}

} // namespace

// Accepts the settings directly or wrapped in a "config" object, and flat or grouped under
// connection, polling and fieldMapping. Flat keys win over grouped ones.
HttpPollingDriver::Settings HttpPollingDriver::Settings::fromConfig(const QJsonObject &config)
{
    const QJsonObject c = config.value(QLatin1String("config")).isObject()
                              ? config.value(QLatin1String("config")).toObject()
                              : config;
    const QJsonObject connection = c.value(QLatin1String("connection")).toObject();
    const QJsonObject polling = c.value(QLatin1String("polling")).toObject();
    const QJsonObject mapping = c.value(QLatin1String("fieldMapping")).toObject();
    Settings s;
    s.url = firstOf(c, QStringLiteral("url"), connection, QStringLiteral("url")).toString();
    s.method = firstOf(c, QStringLiteral("method"), connection, QStringLiteral("method")).toString(s.method).toUpper();
    // The cast drops fractions before the range check below, so 0.5 becomes 0 and then 1000.
    s.interval = qint64(firstOf(c, QStringLiteral("interval"), polling, QStringLiteral("interval")).toDouble(1000));
    s.timeout = qint64(firstOf(c, QStringLiteral("timeout"), connection, QStringLiteral("timeout")).toDouble(30000));
    s.retryCount =
        firstOf(c, QStringLiteral("retryCount"), connection, QStringLiteral("retryCount")).toInt(DEFAULT_MAX_RETRIES);
    s.responsePath = firstOf(c, QStringLiteral("responsePath"), mapping, QStringLiteral("dataPath")).toString();
    s.headers = firstOf(c, QStringLiteral("headers"), connection, QStringLiteral("headers")).toObject();
    s.body = firstOf(c, QStringLiteral("body"), connection, QStringLiteral("body"));
    s.fieldMappings = c.value(QLatin1String("fieldMappings")).toArray();
    // A zero or negative interval would poll in a tight loop.
    if (s.interval <= 0)
        s.interval = 1000;
    if (s.timeout <= 0)
        s.timeout = 30000;
    return s;
}

HttpPollingDriver::HttpPollingDriver(Clock &clock, DataHttpClient &http) :
    AbstractBaseDriver(clock, QStringLiteral("HttpPollingDriver")),
    m_http(http),
    m_tickTimer(clock),
    m_timeoutTimer(clock)
{
}

HttpPollingDriver::~HttpPollingDriver() = default;

// The callback reports that the first poll has ended, not that it succeeded: it gets a plain
// Status() either way, and getStatus() and lastError() tell the outcome.
void HttpPollingDriver::connect(const QJsonObject &config, Settled settled)
{
    setRawConfig(config);
    m_settings = Settings::fromConfig(config);
    setMaxRetries(m_settings->retryCount);
    setStatus(driver_status::CONNECTING);
    // The first poll runs to its end (retries included) before the periodic one starts.
    poll([this, alive = aliveToken(), settled = std::move(settled)] {
        if (alive.expired())
            return;
        // disconnect() also runs this waiter, after clearing the settings. The check keeps it from
        // starting the timer again, while the caller still gets its answer.
        if (m_settings && !m_tickTimer.active())
            m_tickTimer.start(m_settings->interval, [this] { tick(); });
        if (settled)
            settled(Status());
    });
}

void HttpPollingDriver::disconnect()
{
    m_tickTimer.stop();
    m_timeoutTimer.stop();
    cancelRetry();
    // Makes the reply to a request already sent count as outdated, since the request itself is not
    // cancelled.
    ++m_attemptId;
    m_inFlight = false;
    m_settings.reset();
    setRawConfig({});
    clearStaleData();
    setStatus(driver_status::DISCONNECTED);
    // The settings are gone and the status is set before the waiters run, so they see the
    // disconnected state. Taking the list out first lets a waiter call connect() without changing
    // the list being walked.
    auto waiters = std::exchange(m_waiters, {});
    for (auto &waiter : waiters)
        waiter();
}

void HttpPollingDriver::tick()
{
    if (!m_settings)
        return;
    // Rearmed before polling, so the period does not stretch with the reply time. With an interval
    // of 1000 and a poll that takes 2500 ms, the ticks at 1000 and 2000 are skipped and the next
    // poll starts at 3000.
    m_tickTimer.start(m_settings->interval, [this] { tick(); });
    if (!m_inFlight)
        poll({});
}

// A call during a running poll sends nothing new; its callback joins the waiters and runs when
// that poll ends.
void HttpPollingDriver::poll(std::function<void()> finished)
{
    if (finished)
        m_waiters.push_back(std::move(finished));
    if (m_inFlight)
        return;
    if (!m_settings) {
        finishPoll();
        return;
    }
    m_inFlight = true;
    resetRetries();
    attempt();
}

void HttpPollingDriver::attempt()
{
    if (!m_settings) {
        finishPoll();
        return;
    }
    // A missing URL ends the poll without retries, as another attempt would meet the same
    // settings.
    if (m_settings->url.isEmpty()) {
        setStatus(driver_status::ERROR);
        setLastError(QStringLiteral("No URL configured"));
        finishPoll();
        return;
    }
    DataHttpRequest request;
    request.url = QUrl(m_settings->url);
    request.method = m_settings->method.toLatin1();
    request.timeoutMs = int(m_settings->timeout);
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    for (auto it = m_settings->headers.begin(); it != m_settings->headers.end(); ++it) {
        const QByteArray name = it.key().toLatin1();
        // Header names ignore case, so a configured "content-type" replaces the default instead of
        // being sent beside it.
        request.headers.removeIf(
            [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
        request.headers.append(qMakePair(name, it.value().toString().toUtf8()));
    }
    if (request.method == "POST" && !m_settings->body.isUndefined() && !m_settings->body.isNull()) {
        const QJsonValue &body = m_settings->body;
        // A text body is sent as it stands; other JSON values go through jsonText(). Sending a
        // string that way too would put quotes around it.
        request.body = body.isString() ? body.toString().toUtf8() : jsonText(body);
    }
    const quint64 attemptId = ++m_attemptId;
    // Started before send(), so a reply delivered within that call finds the timer running and
    // stops it.
    m_timeoutTimer.start(m_settings->timeout, [this, attemptId] {
        if (attemptId != m_attemptId)
            return;
        // Retires this attempt before failing it, so a reply that arrives late is dropped by
        // onReply() and cannot end the poll a second time.
        ++m_attemptId;
        fail(QStringLiteral("Request timed out after %1 ms").arg(m_settings->timeout), true);
    });
    // The client may answer after the driver is destroyed; the token is checked before the object
    // is touched.
    m_http.send(request, [this, alive = aliveToken(), attemptId](const DataHttpReply &reply) {
        if (!alive.expired())
            onReply(attemptId, reply);
    });
}

// Ends the current attempt with values or with a failure. Unreachable servers, statuses outside
// 200 to 299 and unreadable JSON all take the retry path, the second with a text such as "HTTP
// 404: Not Found".
void HttpPollingDriver::onReply(quint64 attemptId, const DataHttpReply &reply)
{
    if (attemptId != m_attemptId || !m_settings)
        return;
    m_timeoutTimer.stop();
    if (!reply.reached) {
        fail(reply.error, false);
        return;
    }
    if (!reply.success()) {
        fail(QStringLiteral("HTTP %1: %2").arg(reply.status).arg(reply.statusText), false);
        return;
    }
    QString parseError;
    const std::optional<QJsonValue> parsed = parseJson(reply.body, &parseError);
    if (!parsed) {
        fail(QStringLiteral("Invalid JSON: ") + parseError, false);
        return;
    }
    QJsonValue data = *parsed;
    if (!m_settings->responsePath.isEmpty()) {
        data = json_path::get(data, json_path::split(m_settings->responsePath));
        // A path that leads nowhere is not a failure: the data becomes null, for which convert()
        // yields no values, and the poll still counts as connected.
        if (data.isUndefined())
            data = QJsonValue::Null;
    }
    // Explicit mappings decide the tags by themselves; the subscriptions filter only the unmapped
    // form.
    const TagValues values = m_settings->fieldMappings.isEmpty()
                                 ? convert(data, subscribedTags(), clock().nowMs())
                                 : mapFields(data, m_settings->fieldMappings, clock().nowMs());
    setStatus(driver_status::CONNECTED);
    setLastError({});
    resetRetries();
    // An empty result keeps the earlier values as the stale data.
    if (!values.isEmpty())
        setStaleData(values);
    // Waiters run before the values go out, so connect() settles ahead of the first data. The
    // values are a local list and survive a waiter that disconnects.
    finishPoll();
    deliver(values);
}

// The quality passed along separates a time-out, uncertain, from other failures, stale. The poll
// stays in flight until the second callback runs finishPoll().
void HttpPollingDriver::fail(const QString &error, bool timedOut)
{
    retryOrGiveUp(
        error, timedOut ? quality::UNCERTAIN : quality::STALE, [this] { attempt(); }, [this] { finishPoll(); });
}

void HttpPollingDriver::finishPoll()
{
    // Cleared before the waiters run, so that one of them can start a new poll at once.
    m_inFlight = false;
    auto waiters = std::exchange(m_waiters, {});
    for (auto &waiter : waiters)
        waiter();
}

// Object keys or array positions serve as tag ids: [7, 8] gives "0" = 7 and "1" = 8. An empty
// subscription list lets everything through, and a bare number or text yields nothing.
TagValues HttpPollingDriver::convert(const QJsonValue &data, const QStringList &subscribed, qint64 now)
{
    TagValues values;
    const auto take = [&](const QString &key, const QJsonValue &value) {
        if (subscribed.isEmpty() || subscribed.contains(key))
            values.append(TagValue{key, value, quality::GOOD, now, QString(SOURCE_ID)});
    };
    if (data.isObject()) {
        const QJsonObject object = data.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            take(it.key(), it.value());
    } else if (data.isArray()) {
        const QJsonArray array = data.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            take(QString::number(i), array.at(i));
    }
    return values;
}

TagValues HttpPollingDriver::mapFields(const QJsonValue &data, const QJsonArray &mappings, qint64 now)
{
    // Of an array only the first element is mapped. An empty array gives an undefined record.
    const QJsonValue record = data.isArray() ? data.toArray().at(0) : data;
    TagValues values;
    for (const QJsonValue &entry : mappings) {
        const QJsonObject mapping = entry.toObject();
        const QString tagId = mapping.value(QLatin1String("tagId")).toString();
        if (tagId.isEmpty())
            continue;
        QJsonValue value = json_path::get(record,
                                          json_path::split(mapping.value(QLatin1String("jsonPath")).toString()));
        // Scaling applies to numbers alone: 250 with scale 0.1 and offset -40 becomes -15. Texts
        // and booleans pass unchanged, and a path without a value reports null, so the tag is
        // still updated.
        if (value.isDouble()) {
            value = value.toDouble() * mapping.value(QLatin1String("scale")).toDouble(1)
                    + mapping.value(QLatin1String("offset")).toDouble(0);
        } else if (value.isUndefined()) {
            value = QJsonValue::Null;
        }
        values.append(TagValue{tagId, value, quality::GOOD, now, QString(SOURCE_ID)});
    }
    return values;
}

} // namespace velmora::data
