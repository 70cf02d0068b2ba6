#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::project_format {

constexpr int ACCENT_COUNT = 6;

// Which of the six card accents a name gets (a 32-bit string hash).
int accentIndex(const QString &name);
// The card's letter when there is no cover picture.
QString initial(const QString &name);
// A time given as ISO-8601 text or epoch milliseconds; nothing when unreadable.
std::optional<qint64> timeMs(const QJsonValue &value);
// "just now", "n minutes ago", ... or the local date for older and future times; empty when unreadable.
QString relativeTime(const QJsonValue &value, qint64 nowMs);
// Card sizes: "-" for absent or negative, B without decimals, KB..TB with one.
QString cardSize(const QJsonValue &bytes);
// Backslashes to slashes, empty segments dropped; longer than `keep` + 1 segments as ".../" + the last `keep`.
QString shortPath(const QString &path, int keep);
// Management view sizes: B, KB and MB with one decimal, GB with two.
QString manageSize(const QJsonValue &bytes);
// "YYYY-MM-DD HH:mm" local time, "—" when absent or unreadable.
QString manageDate(const QJsonValue &value);
// Management view paths: beyond three segments (empty ones counted) ".../" + the last three.
QString managePath(const QString &path);

} // namespace velmora::project_format
