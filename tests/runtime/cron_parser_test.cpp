/*
 * Checks CronParser from expression to result: validation with its error texts, matching of single
 * fields, the next run after a given moment, and the description shown in the editor. Most tests
 * walk a table and name the failing expression through SCOPED_TRACE. Moments go in as UTC
 * milliseconds, and the time zone is passed explicitly, so the machine's own zone plays no part.
 */
#include "qt_printers.h"
#include "runtime/behaviour/cron_parser.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QTimeZone UTC = QTimeZone::utc();

// The text must end in Z: without an offset, Qt::ISODate reads it as local time.
qint64 utcMs(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

QString local(qint64 ms, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("yyyy-MM-dd HH:mm ddd"));
}

// Errors in one field name that field and quote the offending part, while an expression that can
// never fire is quoted whole. The second such case lists the months with 30 days, where day 31
// never comes.
TEST(CronParser, ValidationChecksCountCharactersRangesStepsAndFiring)
{
    const struct
    {
        const char *cron;
        const char *error; // empty: valid
    } cases[] = {
        {"* * * * *", ""},
        {"*/15 8-18 1,15 */2 1-5", ""},
        {"0 0 29 2 1", ""}, // rare (29 February on a Monday) but it comes
        {"0 8 * * 7", ""},  // 7 is Sunday too
        {"* * * *", "Cron 表达式需要 5 个字段，当前 4 个"},
        {"* * * * * *", "Cron 表达式需要 5 个字段，当前 6 个"},
        {"a * * * *", "分字段包含非法字符: \"a\""},
        {"60 * * * *", "分字段超出范围: \"60\""},
        {"* 24 * * *", "时字段超出范围: \"24\""},
        {"* * 0 * *", "日字段超出范围: \"0\""},
        {"* * * 13 *", "月字段超出范围: \"13\""},
        {"* * * * 8", "星期字段超出范围: \"8\""},
        {"30-10 * * * *", "分字段范围颠倒: \"30-10\""},
        {"*/0 * * * *", "分字段步长无效: \"*/0\""},
        {"*/ * * * *", "分字段步长无效: \"*/\""},
        {"1--2 * * * *", "分字段格式无效: \"1--2\""},
        {"0 0 31 2 *", "Cron 表达式永远不会触发: \"0 0 31 2 *\""},
        {"0 0 31 4,6,9,11 *", "Cron 表达式永远不会触发: \"0 0 31 4,6,9,11 *\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cron);
        const CronValidation v = CronParser::validate(QString::fromUtf8(c.cron));
        EXPECT_EQ(v.valid, *c.error == 0);
        EXPECT_EQ(v.error, QString::fromUtf8(c.error));
        // Covers the never-firing expressions too: the search for a next run has to end without a
        // value.
        if (!v.valid)
            EXPECT_FALSE(CronParser::getNextRunTime(QString::fromUtf8(c.cron), 0, UTC).has_value());
    }
}

TEST(CronParser, FieldsMatchTheirParts)
{
    for (int minute = 0; minute < 60; ++minute) {
        SCOPED_TRACE(minute);
        EXPECT_EQ(CronParser::matchesField(QStringLiteral("*/15"), minute), minute % 15 == 0);
    }
    // Steps count from the start of the range: 10, 15 and 20 match, 12 does not.
    EXPECT_TRUE(CronParser::matchesPart(QStringLiteral("10-20/5"), 15));
    EXPECT_FALSE(CronParser::matchesPart(QStringLiteral("10-20/5"), 12));
    // A start without an end runs on to the top of the field: 10, 30, 50. Zero lies before the
    // start.
    EXPECT_TRUE(CronParser::matchesPart(QStringLiteral("10/20"), 50));
    EXPECT_FALSE(CronParser::matchesPart(QStringLiteral("10/20"), 0));
    // A step of zero matches nothing, rather than dividing by it.
    EXPECT_FALSE(CronParser::matchesPart(QStringLiteral("*/0"), 0));
    EXPECT_TRUE(CronParser::matchesField(QStringLiteral("1,3,5"), 3));
}

// When both day fields are restricted, both must match, unlike classic cron, where either is
// enough. From 1 December 2026, "0 8 1 * 1" therefore waits for 1 February 2027, and 29 February
// on a Monday is 18 years away, which the search must still reach.
TEST(CronParser, NextRunsFollowDayOfMonthAndDayOfWeekTogether)
{
    const struct
    {
        const char *cron;
        const char *from;
        const char *expected;
    } cases[] = {
        {"*/15 * * * *", "2026-12-15T10:07:30Z", "2026-12-15 10:15 Tue"},
        {"*/15 * * * *", "2026-12-15T10:14:30Z", "2026-12-15 10:15 Tue"},
        {"*/15 * * * *", "2026-12-15T10:15:00Z", "2026-12-15 10:30 Tue"}, // the minute just run is not next
        {"0 8 * * 1", "2026-12-13T12:00:00Z", "2026-12-14 08:00 Mon"},
        {"0 8 1 * 1", "2026-12-01T12:00:00Z", "2027-02-01 08:00 Mon"}, // the 1st must be a Monday
        {"0 0 29 2 1", "2026-01-01T00:00:00Z", "2044-02-29 00:00 Mon"},
        {"0 0 * * 7", "2026-12-15T00:00:00Z", "2026-12-20 00:00 Sun"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cron);
        const auto next = CronParser::getNextRunTime(QString::fromUtf8(c.cron), utcMs(c.from), UTC);
        ASSERT_TRUE(next);
        EXPECT_EQ(local(*next, UTC), QString::fromUtf8(c.expected));
    }
}

TEST(CronParser, DaylightSavingChangesNeitherLoseNorRepeatARun)
{
    const QTimeZone berlin("Europe/Berlin");
    // Needs the system's time zone data; without it the test stops here instead of comparing wrong
    // times.
    ASSERT_TRUE(berlin.isValid());
    const auto runs = [&berlin](const char *from, int count) {
        QStringList out;
        qint64 at = utcMs(from);
        for (int i = 0; i < count; ++i) {
            // Each run is the starting point of the next, as in a scheduler. A run that came back
            // at its own start time would show up as a repeated entry.
            at = *CronParser::getNextRunTime(QStringLiteral("30 2 * * *"), at, berlin);
            out << QDateTime::fromMSecsSinceEpoch(at, UTC).toString(QStringLiteral("MM-dd HH:mm"));
        }
        return out;
    };
    // 29 March 2026: 02:00 jumps to 03:00, so 02:30 does not exist; the run
    // comes at the change (01:00 UTC) instead of being lost.
    EXPECT_EQ(runs("2026-03-27T12:00:00Z", 3), (QStringList{"03-28 01:30", "03-29 01:00", "03-30 00:30"}));
    // 25 October 2026: 03:00 goes back to 02:00, so 02:30 comes twice; one run.
    const QStringList autumn = runs("2026-10-24T12:00:00Z", 3);
    ASSERT_EQ(autumn.size(), 3);
    // On that day 02:30 in Berlin is both 00:30 and 01:30 UTC, so just the date is fixed. The next
    // entry, already on the 26th, proves that the second 02:30 was not taken.
    EXPECT_TRUE(autumn[0].startsWith(QStringLiteral("10-25")));
    EXPECT_EQ(autumn[1], QStringLiteral("10-26 01:30"));
    EXPECT_EQ(autumn[2], QStringLiteral("10-27 01:30"));
}

TEST(CronParser, DescriptionsForTheEditor)
{
    // Hours are written without a leading zero and minutes with one, as in 8:05. A valid
    // expression that fits no phrase, such as "0 8 1 1 *", is returned unchanged, while an invalid
    // one gets a fixed text.
    const struct
    {
        const char *cron;
        const char *text;
    } cases[] = {
        {"* * * * *", "每分钟执行"},      {"0 * * * *", "每小时执行"},  {"*/5 * * * *", "每 5 分钟执行"},
        {"7 * * * *", "在第 7 分钟执行"}, {"5 8 * * *", "每天 8:05"},   {"30 9 15 * *", "每月 15 日 9:30"},
        {"0 8 * * 1", "每周一 8:00"},     {"0 8 * * 1-5", "每周 8:00"}, {"* *", "无效表达式"},
        {"0 8 1 1 *", "0 8 1 1 *"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cron);
        EXPECT_EQ(CronParser::describe(QString::fromUtf8(c.cron)), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace velmora
