/*
 * Checks how overview numbers, dates and alarm codes become text, and how OverviewLoader caches,
 * merges and guards the replies it asks for. The loader talks to a fake source that stores
 * completion callbacks instead of answering, so a test decides when and in which order replies
 * land. Its time comes from a VirtualClock, so cache expiry needs no waiting. One load asks for
 * the figures and for the project list; the project list reply then sets off an alarm request for
 * each project in it.
 */
#include "console/overview_loader.h"
#include "core/base/virtual_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

using namespace velmora;

namespace {

// Canned replies; requests are held until the test answers them, so the
// parallel alarm requests can finish in any order.
class FakeSource : public OverviewSource
{
public:
    int overviewCalls = 0;
    int projectCalls = 0;
    QStringList alarmCalls;
    Done overviewDone, projectsDone;
    // Keyed by project id as text, so a second request for the same project replaces the stored
    // callback.
    std::map<QString, Done> alarmsDone;

    void getOverview(QObject *, Done done) override
    {
        ++overviewCalls;
        // Only the latest callback is kept; a test that wants to answer an older load must copy
        // this before loading again.
        overviewDone = std::move(done);
    }
    void listProjects(int page, int pageSize, QObject *, Done done) override
    {
        ++projectCalls;
        EXPECT_EQ(page, 1);
        EXPECT_EQ(pageSize, 100);
        projectsDone = std::move(done);
    }
    void latestAlarms(const QString &projectId, int limit, QObject *, Done done) override
    {
        EXPECT_EQ(limit, 20);
        alarmCalls.append(projectId);
        alarmsDone[projectId] = std::move(done);
    }
};

QJsonValue json(const char *text)
{
    // Text that does not parse gives a null document, which ends up here as an empty object and
    // not as a test failure.
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

const char *FIGURES = R"({"data": {"projectCount": 3, "totalDbSize": 1536, "totalPageCount": 12,
  "deviceStats": {"total": 3, "online": 2, "offline": 1, "totalTags": 40},
  "alarmStats": {"total": 8, "active": 1}}})";

} // namespace

TEST(OverviewFormat, Percentages)
{
    struct Case
    {
        qint64 part, total;
        int expected;
    };
    // Halves round up: 1/8 is 12.5 and gives 13, 1/200 is 0.5 and gives 1, while 1/201 falls just
    // short and gives 0. A zero total gives 0 instead of a division.
    const Case cases[] = {{2, 3, 67}, {1, 3, 33}, {1, 8, 13}, {0, 0, 0}, {5, 0, 0}, {1, 200, 1}, {1, 201, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(overview_format::percent(c.part, c.total), c.expected) << c.part << "/" << c.total;
}

TEST(OverviewFormat, SizesAndTimes)
{
    struct Case
    {
        double bytes;
        const char *text;
    };
    // Bytes stay whole below 1024; larger units get one decimal, so 1536 / 1024 reads 1.5 KB. GB
    // is the largest unit, which is why 4096 GB is not turned into a bigger one.
    const Case cases[] = {{0, "0 B"},
                          {1023, "1023 B"},
                          {1024, "1.0 KB"},
                          {1536, "1.5 KB"},
                          {1048576, "1.0 MB"},
                          {5.5 * 1073741824.0, "5.5 GB"},
                          {4096.0 * 1073741824.0, "4096.0 GB"}};
    for (const Case &c : cases)
        EXPECT_EQ(overview_format::size(c.bytes), QString::fromLatin1(c.text)) << c.bytes;

    // Built in local time, so the expected text holds in whatever zone the test runs.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    EXPECT_EQ(overview_format::time(when), QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(overview_format::time(QDateTime()), QStringLiteral("-"));
}

TEST(OverviewFormat, AlarmLevelAndStatusKeys)
{
    EXPECT_EQ(overview_format::alarmLevelKey("critical"), QStringLiteral("system.alarms.levelCritical"));
    EXPECT_EQ(overview_format::alarmLevelKey("warning"), QStringLiteral("system.alarms.levelWarning"));
    EXPECT_EQ(overview_format::alarmLevelKey("error"), QStringLiteral("system.alarms.levelError"));
    // An unknown level falls back to info, and an empty status below reads as active.
    EXPECT_EQ(overview_format::alarmLevelKey("odd"), QStringLiteral("system.alarms.levelInfo"));
    EXPECT_EQ(overview_format::alarmStatusKey("shelved"), QStringLiteral("system.alarms.shelved"));
    EXPECT_EQ(overview_format::alarmStatusKey("acknowledged"), QStringLiteral("system.alarms.acknowledged"));
    EXPECT_EQ(overview_format::alarmStatusKey(""), QStringLiteral("system.alarms.active"));
}

TEST(OverviewLoader, CachesForThirtySecondsUnlessForced)
{
    FakeSource source;
    VirtualClock clock{1'000'000};
    OverviewLoader loader(source, clock);
    EXPECT_TRUE(loader.load());
    // One millisecond short of the limit the figures still count as fresh: load() returns false
    // and sends nothing.
    clock.advance(OverviewLoader::CACHE_TTL_MS - 1);
    EXPECT_FALSE(loader.load());
    EXPECT_EQ(source.overviewCalls, 1);
    EXPECT_TRUE(loader.load(true)); // the refresh button
    EXPECT_EQ(source.overviewCalls, 2);
    // Counted from the forced load the age is now exactly CACHE_TTL_MS, which is already too old.
    clock.advance(OverviewLoader::CACHE_TTL_MS);
    EXPECT_TRUE(loader.load());
    // Going back an hour makes the age negative. A plain "age below the limit" test would hold for
    // that whole hour and block reloading.
    clock.setNowMs(clock.nowMs() - 3'600'000); // a clock set back does not freeze the figures
    EXPECT_TRUE(loader.load());
    // The first, the forced, the expired and the set-back load make four; the refused one adds
    // nothing to either count.
    EXPECT_EQ(source.overviewCalls, 4);
    EXPECT_EQ(source.projectCalls, 4);
}

TEST(OverviewLoader, FailuresKeepTheLastFigures)
{
    FakeSource source;
    VirtualClock clock{0};
    OverviewLoader loader(source, clock);
    loader.load();
    source.overviewDone({true, json(FIGURES)});
    ASSERT_TRUE(loader.figures().has_value());
    EXPECT_EQ(loader.figures()->devices.online, 2);
    EXPECT_EQ(loader.figures()->alarms.total, 8);

    // Two ways to go wrong: a failed request, and a successful one whose "data" is a list where an
    // object is needed.
    for (const OverviewSource::Reply &bad :
         {OverviewSource::Reply{false, {}}, OverviewSource::Reply{true, json(R"({"data": [1, 2]})")}}) {
        // The clock stands still in this test, so force makes sure a new request goes out.
        loader.load(true);
        source.overviewDone(bad);
        ASSERT_TRUE(loader.figures().has_value());
        EXPECT_EQ(loader.figures()->projectCount, 3);
    }
}

TEST(OverviewLoader, RecentActivityMergesEveryProjectNewestFirst)
{
    FakeSource source;
    VirtualClock clock{0};
    OverviewLoader loader(source, clock);
    int changes = 0;
    QObject::connect(&loader, &OverviewLoader::changed, [&] { ++changes; });
    loader.load();
    // The second id is a JSON number; it has to come out as the text "7" in the alarm request.
    source.projectsDone({true, json(R"({"data": [{"id": "a", "name": "A"}, {"id": 7, "name": "B"},
                                                 {"id": "c", "name": "C"}]})")});
    EXPECT_EQ(source.alarmCalls, (QStringList{"a", "7", "c"}));

    // Project B: nine records one minute apart; A: one older and one undated; C fails.
    QJsonArray b;
    // Minutes are padded to two digits, giving 10:00 to 10:08, so record "8" is the newest.
    for (int i = 0; i < 9; ++i)
        b.append(QJsonObject{{"id", QString::number(i)},
                             {"createdAt", QStringLiteral("2026-01-01T10:%1:00Z").arg(i, 2, 10, QLatin1Char('0'))}});
    source.alarmsDone["7"]({true, QJsonObject{{"data", b}}});
    // A failed reply still counts as an answer, otherwise the merge would wait for C for good.
    source.alarmsDone["c"]({false, {}});
    EXPECT_TRUE(loader.recent().empty()); // still waiting for A
    // Here the records sit under data.list, while B sent them directly as data; both shapes are
    // read.
    source.alarmsDone["a"]({true, json(R"({"data": {"list": [{"id": "old", "createdAt": "2025-12-31T00:00:00Z"},
                                                             {"id": "undated"}]}})")});
    // Eleven records arrive. Newest first, "8" down to "1" fill the limit, and "0", "old" and
    // "undated" drop off the end.
    ASSERT_EQ(loader.recent().size(), OverviewLoader::RECENT_LIMIT);
    EXPECT_EQ(loader.recent().front().id, QStringLiteral("8"));
    EXPECT_EQ(loader.recent().front().projectName, QStringLiteral("B"));
    EXPECT_EQ(loader.recent().back().id, QStringLiteral("1"));
    // One signal covers the whole merge; the single alarm replies do not each announce a change.
    EXPECT_EQ(changes, 1);
}

TEST(OverviewLoader, AnswersOfAnOlderLoadAreIgnored)
{
    FakeSource source;
    VirtualClock clock{0};
    OverviewLoader loader(source, clock);
    loader.load();
    // Copied now because the next load overwrites the slot in the source.
    const OverviewSource::Done stale = source.overviewDone;
    loader.load(true);
    // The reply is valid, but it belongs to the first load, so it must not fill in figures while
    // the second is under way.
    stale({true, json(FIGURES)});
    EXPECT_FALSE(loader.figures().has_value());
    source.overviewDone({true, json(FIGURES)});
    EXPECT_TRUE(loader.figures().has_value());
}
