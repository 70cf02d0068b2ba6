/*
 * Reads five-field cron expressions (minute, hour, day of month, month, day of week) and finds
 * when they next run. Each field is split at commas, each part is expanded to its values, and
 * these become bits in a Schedule. The next run is then found by searching for a matching day
 * first and for a matching hour and minute within it. Validation uses the same parse, so an
 * expression it accepts is one the search can use. The description and the single-field matching
 * work on the text itself and need no successful parse.
 */
#include "runtime/behaviour/cron_parser.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace velmora {

namespace {

struct FieldSpec
{
    const char *name; // as the editor shows it
    int min;
    int max;
};

// In the order the fields are written, since parse() pairs them by index. Day of week goes up to 7
// so that Sunday may be written as 0 or 7.
constexpr FieldSpec kFields[] = {{"分", 0, 59}, {"时", 0, 23}, {"日", 1, 31}, {"月", 1, 12}, {"星期", 0, 7}};
// 400 years repeat the calendar, weekdays included.
constexpr int kSearchDays = 146097;

QStringList fieldsOf(const QString &cron)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return cron.trimmed().split(space, Qt::SkipEmptyParts);
}

// Plain digits only: "-2" is not a number here.
std::optional<int> number(const QString &text)
{
    // The limit of four characters keeps toInt far from overflow; longer numbers would be out of
    // range for every field anyway.
    if (text.isEmpty() || text.size() > 4
        || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return text.toInt();
}

// The values a part allows within [min, max], or why it is wrong.
std::optional<QString> partValues(const QString &part, const FieldSpec &spec, std::vector<int> &values)
{
    const QString field = QString::fromUtf8(spec.name);
    const auto fail = [&](const char *what) {
        return std::optional<QString>(field + QString::fromUtf8(what) + QStringLiteral(": \"") + part
                                      + QLatin1Char('"'));
    };
    QString range = part;
    int step = 1;
    bool stepped = false;
    if (const auto slash = part.indexOf(QLatin1Char('/')); slash >= 0) {
        const auto n = number(part.mid(slash + 1));
        if (!n || *n <= 0)
            return fail("字段步长无效");
        step = *n;
        stepped = true;
        range = part.left(slash);
    }
    int from = spec.min, to = spec.max;
    bool divisible = false;
    if (range == QLatin1String("*")) {
        divisible = stepped; // "*/n": values divisible by n
    } else if (const auto dash = range.indexOf(QLatin1Char('-')); dash >= 0) {
        const auto a = number(range.left(dash)), b = number(range.mid(dash + 1));
        if (!a || !b)
            return fail("字段格式无效");
        if (*a > *b)
            return fail("字段范围颠倒");
        from = *a, to = *b;
    } else {
        const auto a = number(range);
        if (!a)
            return fail("字段格式无效");
        from = *a;
        to = stepped ? spec.max : *a; // "a/n": from a on
    }
    if (from < spec.min || to > spec.max)
        return fail("字段超出范围");
    for (int v = from; v <= to; ++v) {
        if (divisible ? v % step == 0 : (v - from) % step == 0)
            values.push_back(v);
    }
    return std::nullopt;
}

template<std::size_t N>
std::optional<QString> fieldBits(const QString &text, const FieldSpec &spec, std::bitset<N> &bits)
{
    // Empty parts are kept by the split, so "1,,2" fails as a malformed part instead of being read
    // as "1,2".
    for (const QString &part : text.split(QLatin1Char(','))) {
        std::vector<int> values;
        if (const auto error = partValues(part, spec, values))
            return error;
        // Apart from the weekday, N must be larger than the field's maximum, or the modulo would
        // fold high values onto low ones.
        for (int v : values)
            bits.set(std::size_t(v) % N); // day of week 7 is Sunday, 0
    }
    if (bits.none())
        return QString::fromUtf8(spec.name) + QStringLiteral("字段没有可用的值: \"") + text + QLatin1Char('"');
    return std::nullopt;
}

bool dayMatches(const CronParser::Schedule &s, const QDate &d)
{
    // Day of month and day of week must both match, so "0 0 13 * 5" runs on a Friday the 13th and
    // not on every Friday. Qt numbers Sunday 7, which the modulo turns into bit 0.
    return s.months.test(std::size_t(d.month())) && s.daysOfMonth.test(std::size_t(d.day()))
           && s.daysOfWeek.test(std::size_t(d.dayOfWeek() % 7));
}

// The first matching day on or after `from` within the calendar's cycle.
std::optional<QDate> nextDay(const CronParser::Schedule &s, QDate from)
{
    // The day passed in counts as a candidate. The bound ends the search for dates that never
    // occur, such as 31 February.
    for (int i = 0; i < kSearchDays; ++i, from = from.addDays(1)) {
        if (dayMatches(s, from))
            return from;
    }
    return std::nullopt;
}

// The instant the wall clock shows `time` on `day`; inside a spring-forward
// gap, the moment of the change.
qint64 instantOf(const QDate &day, const QTime &time, const QTimeZone &zone)
{
    const QDateTime dt(day, time, zone);
    // Comparing the date and time again catches a wall-clock time that was skipped and moved by
    // Qt. If clocks jump from 02:00 to 03:00, a run at 02:30 takes the instant of the jump, found
    // as the first transition after midnight.
    if (dt.isValid() && dt.time() == time && dt.date() == day)
        return dt.toMSecsSinceEpoch();
    const QDateTime before(day, QTime(0, 0), zone);
    const auto change = zone.nextTransition(before);
    return change.atUtc.isValid() ? change.atUtc.toMSecsSinceEpoch() : dt.toMSecsSinceEpoch();
}

} // namespace

std::optional<CronParser::Schedule> CronParser::parse(const QString &cron, QString *error)
{
    const auto failWith = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QStringList fields = fieldsOf(cron);
    if (fields.size() != 5)
        return failWith(QStringLiteral("Cron 表达式需要 5 个字段，当前 %1 个").arg(fields.size()));
    // Month or weekday names and signs like "?" are refused here with their own message, before
    // the fields are read as numbers.
    static const QRegularExpression allowed(QStringLiteral("^[\\d,\\-*/]+$"));
    for (int i = 0; i < 5; ++i) {
        if (!allowed.match(fields[i]).hasMatch())
            return failWith(QString::fromUtf8(kFields[i].name) + QStringLiteral("字段包含非法字符: \"") + fields[i]
                            + QLatin1Char('"'));
    }
    Schedule s;
    // Fields are read in order and stop at the first error, so the message names the leftmost bad
    // one.
    std::optional<QString> fieldError = fieldBits(fields[0], kFields[0], s.minutes);
    if (!fieldError)
        fieldError = fieldBits(fields[1], kFields[1], s.hours);
    if (!fieldError)
        fieldError = fieldBits(fields[2], kFields[2], s.daysOfMonth);
    if (!fieldError)
        fieldError = fieldBits(fields[3], kFields[3], s.months);
    if (!fieldError)
        fieldError = fieldBits(fields[4], kFields[4], s.daysOfWeek);
    if (fieldError)
        return failWith(*fieldError);
    // Any start date would do, because the search covers a whole calendar cycle. This refuses
    // expressions like "0 0 31 2 *", whose fields are valid one by one but never meet.
    if (!nextDay(s, QDate(2000, 1, 1)))
        return failWith(QStringLiteral("Cron 表达式永远不会触发: \"") + cron.trimmed() + QLatin1Char('"'));
    return s;
}

CronValidation CronParser::validate(const QString &cron)
{
    QString error;
    const bool valid = parse(cron, &error).has_value();
    return {valid, valid ? QString() : error};
}

std::optional<qint64> CronParser::getNextRunTime(const QString &cron, qint64 fromMs, const QTimeZone &zone)
{
    const auto s = parse(cron);
    if (!s)
        return std::nullopt;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, zone);
    // The next whole minute, strictly later than the start: 90000 gives 120000, and 120000 gives
    // 180000. A run due exactly at the start is therefore not returned again.
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(fromMs - fromMs % 60000 + 60000, zone);
    QDate day = first.date();
    QTime earliest(first.time().hour(), first.time().minute());
    for (int guard = 0; guard < kSearchDays; ++guard) {
        const auto found = nextDay(*s, day);
        if (!found)
            return std::nullopt;
        // The time of day taken from the start applies to the first day alone; a later day is
        // searched from midnight.
        if (*found != day)
            earliest = QTime(0, 0);
        day = *found;
        for (int h = earliest.hour(); h < 24; ++h) {
            if (!s->hours.test(std::size_t(h)))
                continue;
            // The starting minute applies just to the starting hour. From 10:31, hour 10 begins at
            // minute 31 and hour 11 at minute 0.
            for (int m = h == earliest.hour() ? earliest.minute() : 0; m < 60; ++m) {
                if (!s->minutes.test(std::size_t(m)))
                    continue;
                const qint64 at = instantOf(day, QTime(h, m), zone);
                // A repeated hour shows its times twice; the later showing is not a new run.
                if (at > from.toMSecsSinceEpoch())
                    return at;
            }
        }
        // The day matched but has no run left: "0 9 * * *" asked at 10:30 finds nothing more today
        // and goes on to 9:00 tomorrow.
        day = day.addDays(1);
        earliest = QTime(0, 0);
    }
    return std::nullopt;
}

bool CronParser::matchesPart(const QString &part, int value)
{
    // Wide enough for every field; range checks belong to parse().
    static const FieldSpec any{"", 0, 59};
    std::vector<int> values;
    // A malformed or out-of-range part counts as no match, and its error text is dropped.
    return !partValues(part, any, values) && std::find(values.cbegin(), values.cend(), value) != values.cend();
}

bool CronParser::matchesField(const QString &expression, int value)
{
    // Answered before any expansion, so a star matches whatever value is passed, even one outside
    // 0 to 59.
    if (expression == QLatin1String("*"))
        return true;
    const QStringList parts = expression.split(QLatin1Char(','));
    return std::any_of(parts.cbegin(), parts.cend(), [value](const QString &p) { return matchesPart(p, value); });
}

// Goes by the shape of the fields without checking their ranges, so a readable text does not prove
// the expression valid; validate() decides that.
QString CronParser::describe(const QString &cron)
{
    const QStringList f = fieldsOf(cron);
    if (f.size() < 5)
        return QStringLiteral("无效表达式");
    const auto star = [&f](int i) { return f[i] == QLatin1String("*"); };
    const auto single = [&f](int i) { return number(f[i]).has_value(); };
    // Pads the minute but not the hour: "5 9 * * *" shows 9:05.
    const auto time = [&f]() -> QString { return f[1] + QLatin1Char(':') + f[0].rightJustified(2, QLatin1Char('0')); };
    if (star(0) && star(1) && star(2) && star(3) && star(4))
        return QStringLiteral("每分钟执行");
    // Must come before the general minute case below, which would also accept "0 * * * *" and
    // describe it as minute 0.
    if (f[0] == QLatin1String("0") && star(1) && star(2) && star(3) && star(4))
        return QStringLiteral("每小时执行");
    if (star(1) && star(2) && star(3) && star(4)) {
        if (f[0].startsWith(QLatin1String("*/")))
            return QStringLiteral("每 %1 分钟执行").arg(f[0].mid(2));
        return QStringLiteral("在第 %1 分钟执行").arg(f[0]);
    }
    if (single(0) && single(1) && star(2) && star(3) && star(4))
        return QStringLiteral("每天 ") + time();
    if (single(0) && single(1) && single(2) && star(3) && star(4))
        return QStringLiteral("每月 %1 日 ").arg(f[2]) + time();
    if (single(0) && single(1) && star(2) && star(3)) {
        // Eight names, so 0 and 7 both give Sunday. A weekday list or range such as "1-5" is not a
        // single number and gets the general word for week.
        static const char *names[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        const auto day = number(f[4]);
        const QString name = day && *day >= 0 && *day <= 7 ? QString::fromUtf8(names[*day]) : QStringLiteral("周");
        return QStringLiteral("每") + name + QLatin1Char(' ') + time();
    }
    // A shape without a wording of its own is shown as the expression itself.
    return cron.trimmed();
}

} // namespace velmora
