/*
 * Turns a millisecond timestamp into local date text. The page's pattern is first rewritten token
 * by token into Qt's notation, then a QLocale formats the time with it and supplies the weekday
 * name.
 */
#include "packages/plugins/common/time_text.h"

#include <QDateTime>
#include <QLocale>

namespace velmora::plugins {

QString qtDateTimePattern(const QString &pattern)
{
    static const std::pair<const char *, const char *> tokens[] = {
        {"YYYY", "yyyy"}, {"YY", "yy"}, {"MM", "MM"}, {"M", "M"}, {"DD", "dd"}, {"D", "d"}, {"HH", "HH"},
        {"H", "H"},       {"hh", "hh"}, {"h", "h"},   {"mm", "mm"}, {"m", "m"}, {"ss", "ss"}, {"s", "s"},
        {"A", "AP"},      {"a", "ap"},
    };
    QString out;
    QString literal;
    // Text between tokens is collected and quoted as one run, because Qt would read bare letters
    // as format codes. "YYYY/MM" becomes yyyy'/'MM, and an apostrophe is doubled inside the
    // quotes.
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size();) {
        bool matched = false;
        for (const auto &[from, to] : tokens) {
            const QLatin1String token(from);
            if (pattern.mid(i, token.size()) == token) {
                flushLiteral();
                out += QLatin1String(to);
                i += token.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            literal += pattern.at(i++);
    }
    flushLiteral();
    return out;
}

QString formatLocalTime(qint64 ms, const QString &pattern, const QString &locale, bool weekday)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    // Only the exact string "en-US" selects English; any other locale, an empty one included,
    // gives Chinese.
    const QLocale language(locale == QLatin1String("en-US") ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    QString text = language.toString(at, qtDateTimePattern(pattern));
    // Both QDate and QLocale number the days 1 for Monday to 7 for Sunday, so no conversion is
    // needed.
    if (weekday)
        text += QLatin1Char(' ') + language.dayName(at.date().dayOfWeek());
    return text;
}

} // namespace velmora::plugins
