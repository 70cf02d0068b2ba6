/*
 * Runs text commands from a fixed table and answers with text, a status word and an exit code. The
 * constructor fills the table with handlers; execute() splits a line into words, looks up the
 * first and hands the rest to its handler together with the caller's identity. Handlers that show
 * live state read it at call time through the realtime service and the clock, both held by
 * reference, so those must outlive this object. Replies with several columns share one helper that
 * aligns them.
 */
#include "scada-server/realtime/terminal_commands.h"

#include "core/base/clock.h"
#include "protocol/tag_value.h"
#include "scada-server/realtime/realtime_service.h"

#include <QDateTime>
#include <QRegularExpression>

namespace velmora::server::realtime {

namespace {

const QString COMPLETED = QStringLiteral("completed");
const QString FAILED = QStringLiteral("failed");

TerminalResult done(const QStringList &lines)
{
    return TerminalResult{lines.join(QLatin1Char('\n')), COMPLETED, 0};
}

TerminalResult failed(const QString &line, int exitCode = 1)
{
    return TerminalResult{line, FAILED, exitCode};
}

// Rows as aligned columns; the first row is the header.
QStringList table(const QList<QStringList> &rows)
{
    // All rows are measured before any is written, because a long cell in the last row also widens
    // the header. Widths are added as columns appear, so rows may differ in length.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.append(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    QStringList lines;
    for (const QStringList &row : rows) {
        QString line;
        // Each cell but the last of its row is padded to the column width plus two spaces: with a
        // width of 6, "ID" fills 8 characters. The last cell stays bare so no padding follows it.
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        lines.append(line);
    }
    return lines;
}

// Formats milliseconds as hours, minutes and seconds, with a day count in front only from one full
// day on. For example 180184000 ms is 180184 s, which is 2 days and 7384 s, giving "2 days,
// 02:03:04". A negative span, as when the clock was set back, shows as 00:00:00, and fractions of
// a second are dropped.
QString duration(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    const qint64 days = seconds / 86400;
    QString text = QStringLiteral("%1:%2:%3")
                       .arg((seconds % 86400) / 3600, 2, 10, QLatin1Char('0'))
                       .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return days > 0 ? QStringLiteral("%1 days, ").arg(days) + text : text;
}

} // namespace

// Uptime counts from the construction of this object. Most handlers capture this, so a copy's
// table would still call into the original; keep the object in one place for as long as commands
// can run.
TerminalCommands::TerminalCommands(const RealtimeService &live, const velmora::Clock &clock, QString version) :
    m_live(live),
    m_clock(clock),
    m_version(std::move(version)),
    m_startedMs(clock.nowMs())
{
    add(QStringLiteral("help"), QStringLiteral("help"), QStringLiteral("list the commands"),
        [this](const QStringList &, const AccessIdentity &) { return help(); });
    add(QStringLiteral("status"), QStringLiteral("status"),
        QStringLiteral("server, clients, devices and alarms at a glance"),
        [this](const QStringList &, const AccessIdentity &) { return status(); });
    add(QStringLiteral("uptime"), QStringLiteral("uptime"), QStringLiteral("time since the server started"),
        [this](const QStringList &, const AccessIdentity &) { return done({QStringLiteral("up ") + uptime()}); });
    // The identity arrives with each call rather than being stored, so one command table can serve
    // many users at once. That is why this handler captures nothing.
    add(QStringLiteral("whoami"), QStringLiteral("whoami"), QStringLiteral("the signed-in user and role"),
        [](const QStringList &, const AccessIdentity &who) {
            return done({who.username + QStringLiteral(" (role ") + who.role + QLatin1Char(')')});
        });
    add(QStringLiteral("version"), QStringLiteral("version"), QStringLiteral("server version"),
        [this](const QStringList &, const AccessIdentity &) {
            return done({QStringLiteral("velmora-server ") + m_version});
        });
    add(QStringLiteral("date"), QStringLiteral("date"), QStringLiteral("server time (UTC)"),
        [this](const QStringList &, const AccessIdentity &) {
            return done({QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate)});
        });
    add(QStringLiteral("devices"), QStringLiteral("devices"), QStringLiteral("simulated devices and their status"),
        [this](const QStringList &, const AccessIdentity &) { return devices(); });
    add(QStringLiteral("tags"), QStringLiteral("tags <device id or code>"),
        QStringLiteral("a device's tags with their latest values"),
        [this](const QStringList &args, const AccessIdentity &) { return tags(args); });
    add(QStringLiteral("alarms"), QStringLiteral("alarms"), QStringLiteral("standing alarms"),
        [this](const QStringList &, const AccessIdentity &) { return alarms(); });
}

// The name must be a single word without whitespace, since execute() looks up only the first word
// of a line. If a name is added twice, emplace keeps the first entry and ignores the second.
void TerminalCommands::add(const QString &name, QString usage, QString summary, decltype(Command::run) run)
{
    m_commands.emplace(name, Command{std::move(usage), std::move(summary), std::move(run)});
}

// The map iterates in key order, so names come out sorted and not in the order of registration;
// the rows of help() follow the same order.
QStringList TerminalCommands::names() const
{
    QStringList out;
    for (const auto &[name, command] : m_commands)
        out.append(name);
    return out;
}

// Splits on runs of whitespace with no quoting, so "  tags   P1 " gives the name "tags" and one
// argument "P1", while an argument containing a space becomes two. The name must match exactly,
// including case. The handler's result is returned unchanged.
TerminalResult TerminalCommands::execute(const QString &commandLine, const AccessIdentity &who) const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QStringList words = commandLine.trimmed().split(whitespace, Qt::SkipEmptyParts);
    // A blank line counts as success with empty output and exit code 0. The check must come before
    // takeFirst(), which needs a non-empty list.
    if (words.isEmpty())
        return done({});
    const QString name = words.takeFirst();
    auto it = m_commands.find(name);
    if (it == m_commands.end()) {
        // Only the first 64 characters of the unknown word are echoed, which bounds the reply. The
        // separate exit code tells this case apart from a known command that failed.
        return failed(
            name.left(64)
                + QStringLiteral(
                    ": command not found. This terminal runs only its built-in commands; type 'help' for the list."),
            EXIT_NOT_FOUND);
    }
    return it->second.run(words, who);
}

// Shows the usage text instead of the bare name, so expected arguments are visible. The rows come
// from the table itself, so a newly added command appears here without further work.
TerminalResult TerminalCommands::help() const
{
    QList<QStringList> rows{{QStringLiteral("COMMAND"), QStringLiteral("WHAT IT SHOWS")}};
    for (const auto &[name, command] : m_commands)
        rows.append({command.usage, command.summary});
    QStringList lines{QStringLiteral("Built-in commands (read-only):")};
    lines.append(table(rows));
    return done(lines);
}

QString TerminalCommands::uptime() const
{
    return duration(m_clock.nowMs() - m_startedMs);
}

TerminalResult TerminalCommands::status() const
{
    const QList<SimDevice> &all = m_live.simulator().allDevices();
    int online = 0;
    int tagCount = 0;
    for (const SimDevice &device : all) {
        // Only the exact status "online" counts; a device in another state still adds to the total
        // and its tags to the tag count. Three devices with one stopped read "3 (2 online)".
        online += device.status == QLatin1String("online") ? 1 : 0;
        tagCount += int(device.tags.size());
    }
    return done({QStringLiteral("velmora-server ") + m_version, QStringLiteral("uptime:        ") + uptime(),
                 QStringLiteral("live clients:  %1").arg(m_live.clientCount()),
                 QStringLiteral("devices:       %1 (%2 online)").arg(all.size()).arg(online),
                 QStringLiteral("tags:          %1").arg(tagCount),
                 QStringLiteral("active alarms: %1").arg(m_live.activeAlarms().size())});
}

TerminalResult TerminalCommands::devices() const
{
    const QList<SimDevice> &all = m_live.simulator().allDevices();
    if (all.isEmpty())
        return done({QStringLiteral("no devices")});
    QList<QStringList> rows{{QStringLiteral("ID"), QStringLiteral("CODE"), QStringLiteral("NAME"),
                             QStringLiteral("STATUS"), QStringLiteral("PROJECT"), QStringLiteral("TAGS")}};
    for (const SimDevice &d : all)
        rows.append({d.id, d.code, d.name, d.status, d.projectId, QString::number(d.tags.size())});
    return done(table(rows));
}

TerminalResult TerminalCommands::tags(const QStringList &args) const
{
    // Both a missing argument and an extra one end here, with the usage exit code instead of the
    // general failure code 1.
    if (args.size() != 1)
        return failed(QStringLiteral("usage: tags <device id or code>"), EXIT_USAGE);
    const SimDevice *device = nullptr;
    for (const SimDevice &d : m_live.simulator().allDevices()) {
        // The search covers all projects and stops at the first match in list order, so if two
        // devices share a code the earlier one is shown. The pointer refers into the simulator's
        // own list and is valid only while that list is unchanged.
        if (d.id == args[0] || d.code == args[0]) {
            device = &d;
            break;
        }
    }
    if (!device)
        return failed(QStringLiteral("tags: no such device: ") + args[0].left(64) + QStringLiteral(" (see 'devices')"));
    QStringList ids;
    for (const SimTag &tag : device->tags)
        ids.append(tag.id);
    // latest() leaves out tags without a value, so its samples can't be paired with the tags by
    // position; they are indexed by tag id instead.
    QHash<QString, SimSample> latest;
    for (const SimSample &sample : m_live.simulator().latest(ids))
        latest.insert(sample.tagId, sample);
    QList<QStringList> rows{{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("VALUE"),
                             QStringLiteral("UNIT"), QStringLiteral("QUALITY"), QStringLiteral("WRITABLE")}};
    for (const SimTag &tag : device->tags) {
        // A tag without a sample keeps its row, with "--" as the value and "-" as the quality.
        const auto it = latest.constFind(tag.id);
        const bool known = it != latest.cend();
        rows.append({tag.id, tag.name,
                     known ? velmora::realtime::formatValue(it->value, tag.decimalPlaces) : QStringLiteral("--"),
                     tag.unit, known ? it->quality : QStringLiteral("-"),
                     tag.writable ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    return done(table(rows));
}

TerminalResult TerminalCommands::alarms() const
{
    const QList<QJsonObject> active = m_live.activeAlarms();
    if (active.isEmpty())
        return done({QStringLiteral("no active alarms")});
    QList<QStringList> rows{
        {QStringLiteral("ALARM"), QStringLiteral("LEVEL"), QStringLiteral("TAG"), QStringLiteral("MESSAGE")}};
    for (const QJsonObject &alarm : active) {
        // A field that is missing or not a string turns into an empty cell, so an incomplete alarm
        // is still listed.
        rows.append({alarm.value(QLatin1String("alarmId")).toString(), alarm.value(QLatin1String("level")).toString(),
                     alarm.value(QLatin1String("tagName")).toString(),
                     alarm.value(QLatin1String("message")).toString()});
    }
    return done(table(rows));
}

} // namespace velmora::server::realtime
