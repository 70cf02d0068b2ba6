#pragma once

#include <QString>
#include <QTimeZone>

#include <bitset>
#include <optional>

namespace velmora {

struct CronValidation
{
    bool valid = false;
    QString error;
};

// Five-field cron expressions: minute, hour, day of month, month (1-12), day
// of week (0 or 7 = Sunday). A field is "*" or comma-separated parts "a",
// "a-b", "*/n", "a-b/n", "a/n"; "*/n" matches values divisible by n. Day of
// month and day of week must both match. Values out of range, reversed ranges,
// bad steps and expressions that can never fire (the 31st of February) are
// errors. Times are wall-clock times of `zone`: a time that a spring-forward
// skips fires at the moment of the change, a time that a fall-back repeats
// fires once.
class CronParser
{
public:
    struct Schedule
    {
        std::bitset<60> minutes;
        std::bitset<24> hours;
        std::bitset<32> daysOfMonth; // 1..31
        std::bitset<13> months;      // 1..12
        std::bitset<7> daysOfWeek;   // 0 = Sunday
    };

    static CronValidation validate(const QString &cron);
    static std::optional<Schedule> parse(const QString &cron, QString *error = nullptr);
    // The first matching whole minute at least one minute after `fromMs`;
    // nothing for an invalid expression.
    static std::optional<qint64> getNextRunTime(const QString &cron, qint64 fromMs,
                                                const QTimeZone &zone = QTimeZone::systemTimeZone());
    static bool matchesField(const QString &expression, int value);
    static bool matchesPart(const QString &part, int value);
    // Chinese description for the editor ("每天 8:00", ...); the expression itself when none fits.
    static QString describe(const QString &cron);
};

} // namespace velmora
