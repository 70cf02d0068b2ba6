/*
 * Converts the overview replies into plain figures and alarm records, and formats them for
 * display. The readers accept incomplete JSON: a missing or wrongly typed number becomes 0, text
 * becomes empty and an unreadable date becomes invalid. The overview_format functions hold no
 * state; they turn such values into numbers, text, message keys or a short sorted list.
 */
#include "console/overview_figures.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

qint64 count(const QJsonObject &o, const char *name)
{
    const double v = o.value(QLatin1String(name)).toDouble(0);
    return std::isfinite(v) && v > 0 ? qint64(v) : 0;
}

QDateTime readTime(const QJsonValue &value)
{
    // A number is read as milliseconds since the epoch, anything else as ISO text; an absent value
    // yields an empty string and so an invalid date.
    if (value.isDouble())
        return QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble()));
    QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(value.toString(), Qt::ISODate);
    return t;
}

// Returns the first non-empty string in the order given, so the caller's list is a ranking; a
// number under a name is passed over as empty.
QString firstText(const QJsonObject &o, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString text = o.value(QLatin1String(name)).toString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

OverviewFigures OverviewFigures::fromJson(const QJsonObject &o)
{
    OverviewFigures f;
    f.projectCount = count(o, "projectCount");
    const double size = o.value(QStringLiteral("totalDbSize")).toDouble(0);
    f.totalDbSize = std::isfinite(size) && size > 0 ? size : 0;
    f.totalPageCount = count(o, "totalPageCount");
    const QJsonObject d = o.value(QStringLiteral("deviceStats")).toObject();
    f.devices = {count(d, "total"),    count(d, "online"), count(d, "offline"),  count(d, "connecting"),
                 count(d, "degraded"), count(d, "error"),  count(d, "totalTags")};
    const QJsonObject a = o.value(QStringLiteral("alarmStats")).toObject();
    f.alarms = {count(a, "total"), count(a, "active"), count(a, "acknowledged"), count(a, "cleared"),
                count(a, "shelved")};
    return f;
}

AlarmActivity AlarmActivity::fromJson(const QJsonObject &o, const QString &projectName)
{
    AlarmActivity a;
    const QJsonValue id = o.value(QStringLiteral("id"));
    a.id = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
    a.projectName = projectName;
    a.message = firstText(o, {"message", "alarmMessage", "ruleName", "tagName", "deviceName"});
    a.level = o.value(QStringLiteral("level")).toString();
    a.status = o.value(QStringLiteral("status")).toString();
    a.createdAt = readTime(o.value(QStringLiteral("createdAt")));
    return a;
}

namespace overview_format {

int percent(qint64 part, qint64 total)
{
    if (total <= 0)
        return 0;
    // Adding 0.5 before the floor rounds halves up: 1 of 8 is 12.5 and gives 13, 1 of 3 gives 33.
    return int(std::floor(double(part) / double(total) * 100.0 + 0.5));
}

QString time(const QDateTime &when)
{
    if (!when.isValid())
        return QStringLiteral("-");
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString size(double bytes)
{
    static const char *const units[] = {"KB", "MB", "GB"};
    if (bytes < 1024)
        return QString::number(qint64(bytes)) + QStringLiteral(" B");
    double value = bytes / 1024;
    int unit = 0;
    // Stops at GB, so larger sizes just grow there: 1536 bytes give 1.5 KB, 2048 GB stays 2048.0
    // GB.
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString alarmLevelKey(const QString &level)
{
    if (level == QLatin1String("warning"))
        return QStringLiteral("system.alarms.levelWarning");
    if (level == QLatin1String("error"))
        return QStringLiteral("system.alarms.levelError");
    if (level == QLatin1String("critical"))
        return QStringLiteral("system.alarms.levelCritical");
    return QStringLiteral("system.alarms.levelInfo");
}

QString alarmStatusKey(const QString &status)
{
    // The status is appended only after matching a known name; an unexpected value gets the active
    // key instead of forming an unknown one.
    if (status == QLatin1String("acknowledged") || status == QLatin1String("cleared")
        || status == QLatin1String("shelved"))
        return QStringLiteral("system.alarms.") + status;
    return QStringLiteral("system.alarms.active");
}

std::vector<AlarmActivity> newest(std::vector<AlarmActivity> records, std::size_t limit)
{
    // The validity test comes first so that undated records sink to the end; the stable sort keeps
    // records with equal times in their incoming order.
    std::stable_sort(records.begin(), records.end(), [](const AlarmActivity &a, const AlarmActivity &b) {
        if (a.createdAt.isValid() != b.createdAt.isValid())
            return a.createdAt.isValid();
        return a.createdAt > b.createdAt;
    });
    if (records.size() > limit)
        records.resize(limit);
    return records;
}

} // namespace overview_format
} // namespace velmora
