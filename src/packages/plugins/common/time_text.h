#pragma once

#include <QString>

namespace velmora::plugins {

// A date-time pattern in the page's notation ("YYYY-MM-DD HH:mm:ss") as Qt's
// ("yyyy-MM-dd HH:mm:ss"); everything but the known tokens stays literal.
QString qtDateTimePattern(const QString &pattern);
// The local time `ms` in that pattern, with the weekday in the locale's words
// ("星期五", "Friday") after it when asked.
QString formatLocalTime(qint64 ms, const QString &pattern, const QString &locale, bool weekday);

} // namespace velmora::plugins
