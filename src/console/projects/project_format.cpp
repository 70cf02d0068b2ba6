/*
 * Turns raw record values into the short texts and accent numbers that project cards and the
 * management view display. Times given as numbers or text go through timeMs first, so relativeTime
 * and manageDate accept the same input. The card and management variants differ in placeholder,
 * units and treatment of empty path segments, so one cannot replace the other. The current time is
 * passed in rather than read here.
 */
#include "console/projects/project_format.h"

#include "core/i18n/message_catalog.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace velmora::project_format {

int accentIndex(const QString &name)
{
    if (name.isEmpty())
        return 0;
    qint32 hash = 0;
    // Multiplying as unsigned makes overflow wrap, where signed overflow would be undefined. For
    // "ab" the hash is 97 * 31 + 98 = 3105, and 3105 % 6 gives accent 3.
    for (QChar c : name)
        hash = qint32(quint32(hash) * 31u + c.unicode());
    // Widened to 64 bits first, since the absolute value of the smallest 32-bit number does not
    // fit in 32 bits.
    return int(std::abs(qint64(hash)) % ACCENT_COUNT);
}

QString initial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

std::optional<qint64> timeMs(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

QString relativeTime(const QJsonValue &value, qint64 nowMs)
{
    const std::optional<qint64> t = timeMs(value);
    if (!t)
        return {};
    const qint64 age = nowMs - *t;
    constexpr qint64 MINUTE = 60'000, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
    // An age of exactly seven days still reads as days ago. Below that, the divisions drop the
    // remainder, so 90 minutes shows as 1 hour.
    if (age < 0 || age > 7 * DAY)
        return QDateTime::fromMSecsSinceEpoch(*t).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const auto count = [](const char *key, qint64 n) {
        return MessageCatalog::instance().translate(QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}});
    };
    if (age < MINUTE)
        return msg(QStringLiteral("system.projects.justNow"));
    if (age < HOUR)
        return count("system.projects.minutesAgo", age / MINUTE);
    if (age < DAY)
        return count("system.projects.hoursAgo", age / HOUR);
    return count("system.projects.daysAgo", age / DAY);
}

QString cardSize(const QJsonValue &bytes)
{
    if (!bytes.isDouble() || bytes.toDouble() < 0)
        return QStringLiteral("-");
    const double b = bytes.toDouble();
    if (b == 0)
        return QStringLiteral("0 B");
    static const char *units[] = {"B", "KB", "MB", "GB", "TB"};
    // The exponent of 1024 picks the unit: 1536 gives 1 and "1.5 KB". The cap keeps the index
    // inside the table, and zero has returned earlier because its logarithm is not finite.
    const int unit = std::min(4, int(std::floor(std::log(b) / std::log(1024.0))));
    if (unit <= 0)
        return QString::number(qint64(b)) + QStringLiteral(" B");
    return QString::number(b / std::pow(1024.0, unit), 'f', 1) + u' ' + QLatin1String(units[unit]);
}

QString shortPath(const QString &path, int keep)
{
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    // Short paths keep their leading slash, as only the separators change. With `keep` 2, "C:\a\b"
    // stays whole, while "C:\a\b\c" becomes ".../b/c".
    if (parts.size() <= keep + 1)
        return QString(path).replace(u'\\', u'/');
    return QStringLiteral(".../") + parts.mid(parts.size() - keep).join(u'/');
}

QString manageSize(const QJsonValue &bytes)
{
    if (!bytes.isDouble() || bytes.toDouble() < 0)
        return QStringLiteral("—");
    const double b = bytes.toDouble();
    if (b < 1024)
        return QString::number(qint64(b)) + QStringLiteral(" B");
    if (b < 1024.0 * 1024)
        return QString::number(b / 1024, 'f', 1) + QStringLiteral(" KB");
    if (b < 1024.0 * 1024 * 1024)
        return QString::number(b / 1024 / 1024, 'f', 1) + QStringLiteral(" MB");
    // GB is the last step, so 2048 GB stays "2048.00 GB".
    return QString::number(b / 1024 / 1024 / 1024, 'f', 2) + QStringLiteral(" GB");
}

QString manageDate(const QJsonValue &value)
{
    const std::optional<qint64> t = timeMs(value);
    return t ? QDateTime::fromMSecsSinceEpoch(*t).toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("—");
}

QString managePath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("—");
    const QString slashed = QString(path).replace(u'\\', u'/');
    // A leading slash yields an empty first segment that counts: "/a/b" has three and stays,
    // "/a/b/c" has four and becomes ".../a/b/c".
    const QStringList parts = slashed.split(u'/');
    if (parts.size() <= 3)
        return slashed;
    return QStringLiteral(".../") + parts.mid(parts.size() - 3).join(u'/');
}

} // namespace velmora::project_format
