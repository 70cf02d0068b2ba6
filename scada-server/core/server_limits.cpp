/*
 * Maps the text names of the server limits to the fields of ServerLimits, for setting them from
 * "name=value" and for listing them. One table holds a name, a writer, a reader and an upper bound
 * per limit; set() and describe() both walk it, so they agree on the names. A limit that gets no
 * row in the table can be neither set nor listed by name.
 */
#include "scada-server/core/server_limits.h"

#include <functional>
#include <limits>

namespace velmora::server {

namespace {
// One row of the table, with the field's type hidden behind functions on qint64, so int and 64-bit
// limits fit in the same list.
struct Setting
{
    const char *name;
    std::function<void(ServerLimits &, qint64)> write;
    std::function<qint64(const ServerLimits &)> read;
    // Largest value the field's own type can hold, not a recommended ceiling.
    qint64 max;
};

// Two member pointers lead to the field: the first picks the group inside ServerLimits, the second
// the field inside that group. Both types are deduced from the arguments.
template<typename Group, typename Field>
Setting entry(const char *name, Group ServerLimits::*group, Field Group::*field)
{
    // The cast narrows without a check, so callers must compare with `max` first, as set() does.
    return {name, [group, field](ServerLimits &limits, qint64 value) { limits.*group.*field = Field(value); },
            [group, field](const ServerLimits &limits) { return qint64(limits.*group.*field); },
            qint64(std::numeric_limits<Field>::max())};
}

const QList<Setting> &settings()
{
    using S = ServerLimits;
    // Built at the first call and shared afterwards. Names must be unique, since set() stops at
    // the first match.
    static const QList<Setting> table{
        entry("http.max-connections", &S::http, &HttpLimits::maxConnections),
        entry("http.max-connections-per-address", &S::http, &HttpLimits::maxConnectionsPerAddress),
        entry("http.max-idle-connections", &S::http, &HttpLimits::maxIdleConnections),
        entry("http.idle-timeout-ms", &S::http, &HttpLimits::idleTimeoutMs),
        entry("http.head-timeout-ms", &S::http, &HttpLimits::headTimeoutMs),
        entry("http.min-body-bytes-per-second", &S::http, &HttpLimits::minBodyBytesPerSecond),
        entry("http.max-header-bytes", &S::http, &HttpLimits::maxHeaderBytes),
        entry("http.max-body-bytes", &S::http, &HttpLimits::maxBodyBytes),
        entry("http.max-buffered-body-bytes", &S::http, &HttpLimits::maxBufferedBodyBytes),
        entry("http.spool-above-bytes", &S::http, &HttpLimits::spoolAboveBytes),
        entry("body.small", &S::bodies, &BodyLimits::small),
        entry("body.standard", &S::bodies, &BodyLimits::standard),
        entry("body.upload", &S::bodies, &BodyLimits::upload),
        entry("login.failures-per-pair", &S::login, &LoginLimits::failuresPerPair),
        entry("login.failures-per-source", &S::login, &LoginLimits::failuresPerSource),
        entry("login.failures-per-account", &S::login, &LoginLimits::failuresPerAccount),
        entry("login.hold-ms", &S::login, &LoginLimits::holdMs),
        entry("login.max-hold-ms", &S::login, &LoginLimits::maxHoldMs),
        entry("login.account-hold-ms", &S::login, &LoginLimits::accountHoldMs),
        entry("login.failure-window-ms", &S::login, &LoginLimits::failureWindowMs),
        entry("live.connect-timeout-ms", &S::live, &LiveLimits::connectTimeoutMs),
        entry("live.max-buffered-bytes", &S::live, &LiveLimits::maxBufferedBytes),
        entry("live.max-tags-per-client", &S::live, &LiveLimits::maxTagsPerClient),
        entry("live.max-devices-per-client", &S::live, &LiveLimits::maxDevicesPerClient),
        entry("archive.max-entries", &S::archive, &ZipLimits::maxEntries),
        entry("archive.max-total-bytes", &S::archive, &ZipLimits::maxTotalBytes),
        entry("archive.max-entry-bytes", &S::archive, &ZipLimits::maxEntryBytes),
        entry("archive.max-ratio", &S::archive, &ZipLimits::maxRatio),
    };
    return table;
}
} // namespace

Status ServerLimits::set(const QString &assignment)
{
    // Splits at the first '='. Without one, eq is -1 and both parts become the whole text; eq is 0
    // when the name is empty. The test below rejects both cases along with zero, negative and
    // non-numeric values.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(eq).trimmed();
    bool ok = false;
    const qint64 value = assignment.mid(eq + 1).trimmed().toLongLong(&ok);
    if (eq <= 0 || !ok || value <= 0)
        return Status::failure(QStringLiteral("limit \"%1\": expected NAME=POSITIVE-INTEGER").arg(assignment));
    for (const Setting &setting : settings()) {
        if (name != QLatin1String(setting.name))
            continue;
        // For an int field such as live.max-tags-per-client, 3000000000 parses as a qint64 but
        // exceeds 2147483647 and is refused here, before the cast in write() could change it.
        if (value > setting.max)
            return Status::failure(QStringLiteral("limit \"%1\" is too large").arg(name));
        setting.write(*this, value);
        return {};
    }
    return Status::failure(QStringLiteral("unknown limit \"%1\"").arg(name));
}

// Lists the limits in table order, in the form set() accepts, for example
// "live.max-tags-per-client=20000" for the default.
QStringList ServerLimits::describe() const
{
    QStringList out;
    for (const Setting &setting : settings())
        out << QStringLiteral("%1=%2").arg(QLatin1String(setting.name)).arg(setting.read(*this));
    return out;
}

} // namespace velmora::server
