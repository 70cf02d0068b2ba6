/*
 * Checks the rules around projects that need no window: validating the form and building its
 * request bodies, formatting names, paths, sizes and times, and filtering and paging the list.
 * Most cases are tables of input and expected text run through one function. Rules that refuse
 * input return a message key, and an empty key means accepted. Tests that compare finished
 * sentences run in the English fixture, which sets the language first.
 */
#include "console/projects/project_form.h"
#include "console/projects/project_format.h"
#include "console/projects/project_list_rules.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// For tests that compare translated text; those that compare message keys do not need it.
struct English : ::testing::Test
{
    void SetUp() override
    {
        velmora::testing::useEnglish();
    }
};

// Sets the name only, so the other fields keep the form's defaults.
ProjectForm named(const char *name)
{
    ProjectForm f;
    f.name = QString::fromUtf8(name);
    return f;
}

} // namespace

TEST(ProjectForm, ChecksInOrder)
{
    struct Case
    {
        const char *name, *pid, *longitude, *latitude;
        bool creating;
        const char *expected;
    };
    // A name of blanks counts as empty. A code may start with a letter or an underscore but not
    // with a digit, and "plant-a" fails on its hyphen, though only when creating. Coordinates must
    // be plain decimals: "116." and "1e5" are refused, even though many number parsers would take
    // them.
    const Case cases[] = {
        {"  ", "", "", "", true, "system.projects.errorNameEmpty"},
        {"Plant", "", "", "", true, ""}, // the server derives a code
        {"Plant", "_plant_2", "", "", true, ""},
        {"Plant", "2plant", "", "", true, "system.projects.errorPidInvalid"},
        {"Plant", "plant-a", "", "", true, "system.projects.errorPidInvalid"},
        {"Plant", "plant-a", "", "", false, ""}, // the code is not edited
        {"Plant", "", "116.404", "-39.9", true, ""},
        {"Plant", "", "116.", "", true, "system.projects.errorLatLng"},
        {"Plant", "", "", "1e5", true, "system.projects.errorLatLng"},
        {"Plant", "", "east", "", false, "system.projects.errorLatLng"},
    };
    for (const Case &c : cases) {
        ProjectForm f = named(c.name);
        f.pid = QString::fromUtf8(c.pid);
        f.longitude = QString::fromUtf8(c.longitude);
        f.latitude = QString::fromUtf8(c.latitude);
        // The expected value is the key of the message to show.
        EXPECT_EQ(f.validate(c.creating), QLatin1String(c.expected)) << c.name << " " << c.pid << " " << c.longitude;
    }
}

TEST(ProjectForm, CreateBodyLeavesOutEmptyMembersAndTheMissingCode)
{
    // Texts are trimmed for the body, and an owner made of blanks is left out like an empty one.
    ProjectForm f = named(" Plant ");
    f.owner = QStringLiteral("   ");
    f.address = QStringLiteral(" Dock 4 ");
    const QJsonObject body = f.createBody();
    // The member must be absent, not empty, when no code was typed.
    EXPECT_FALSE(body.contains(QStringLiteral("projectId")));
    EXPECT_FALSE(body.contains(QStringLiteral("owner")));
    EXPECT_EQ(body.value(QStringLiteral("projectName")).toString(), QStringLiteral("Plant"));
    EXPECT_EQ(body.value(QStringLiteral("address")).toString(), QStringLiteral("Dock 4"));
    // The version was never set here; this is the form's default.
    EXPECT_EQ(body.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));
    EXPECT_FALSE(body.value(QStringLiteral("enabled")).toBool()); // new projects start disabled
}

TEST(ProjectForm, EditingNeverSendsNameOrCode)
{
    ProjectForm f = ProjectForm::fromProject(QJsonObject{{QStringLiteral("projectId"), QStringLiteral("plant_a")},
                                                         {QStringLiteral("projectName"), QStringLiteral("Plant A")},
                                                         {QStringLiteral("enabled"), true}});
    // The record has no version, so the form fills in the same default as for a new project.
    EXPECT_EQ(f.version, QStringLiteral("1.0.0"));
    const QJsonObject body = f.updateBody();
    // Both spellings of the name are checked, since either one would send it.
    for (const char *member : {"projectName", "name", "projectId"})
        EXPECT_FALSE(body.contains(QLatin1String(member))) << member;
    EXPECT_TRUE(body.value(QStringLiteral("enabled")).toBool());
}

TEST(ProjectForm, CoverPicturesAndCoordinates)
{
    struct Cover
    {
        const char *type;
        qint64 size;
        const char *expected;
    };
    // The limit is inclusive: exactly IMAGE_MAX_BYTES passes and one byte more is refused. A wrong
    // type is refused however small the file is.
    const Cover covers[] = {{"image/png", 1024, ""},
                            {"image/svg+xml", ProjectForm::IMAGE_MAX_BYTES, ""},
                            {"image/jpeg", ProjectForm::IMAGE_MAX_BYTES + 1, "system.projects.errorImageSize"},
                            {"application/pdf", 10, "system.projects.errorImageType"}};
    for (const Cover &c : covers)
        EXPECT_EQ(ProjectForm::checkCoverImage(QLatin1String(c.type), c.size), QLatin1String(c.expected)) << c.type;

    struct Coordinate
    {
        double value;
        const char *text;
    };
    // Six decimals are kept and trailing zeros dropped, along with a bare point, so 105 stays
    // "105". A tiny negative value rounds to zero and must not come out as "-0".
    const Coordinate coordinates[] = {{116.40400012, "116.404"}, {-39.9000004, "-39.9"}, {105, "105"},
                                      {0.0000001, "0"},          {-0.0000001, "0"},      {12.3456789, "12.345679"}};
    for (const Coordinate &c : coordinates)
        EXPECT_EQ(ProjectForm::coordinateText(c.value), QLatin1String(c.text)) << c.value;
}

TEST(ProjectFormat, AccentsInitialsAndPaths)
{
    EXPECT_EQ(project_format::accentIndex(QString()), 0);
    EXPECT_EQ(project_format::initial(QString()), QStringLiteral("?"));
    EXPECT_EQ(project_format::initial(QStringLiteral("plant")), QStringLiteral("P"));
    // hash("ab") = 97 * 31 + 98 = 3105; 3105 % 6 = 3. A long name wraps past 32 bits and stays in range.
    EXPECT_EQ(project_format::accentIndex(QStringLiteral("ab")), 3);
    // The remainder of a negative number is negative in C++, so a wrapped hash could give an index
    // below zero. The two checks keep it within the six accents.
    const int wrapped = project_format::accentIndex(QStringLiteral("a very long project name that overflows"));
    EXPECT_GE(wrapped, 0);
    EXPECT_LT(wrapped, 6);

    struct Path
    {
        const char *path, *card, *manage;
    };
    // The card keeps the last two segments and the manage view the last three, with ".../" in
    // front only if something was cut. Backslashes become slashes, so Windows paths shorten in the
    // same way.
    const Path paths[] = {
        {"C:\\data\\p1\\db\\main.db", ".../db/main.db", ".../p1/db/main.db"},
        {"/srv/p1", "/srv/p1", "/srv/p1"},
        {"/srv/a/b/c", ".../b/c", ".../a/b/c"},
        {"/srv/a", "/srv/a", "/srv/a"}, // the manage view counts the empty first segment: three in all
    };
    for (const Path &p : paths) {
        EXPECT_EQ(project_format::shortPath(QLatin1String(p.path), 2), QLatin1String(p.card)) << p.path;
        EXPECT_EQ(project_format::managePath(QLatin1String(p.path)), QLatin1String(p.manage)) << p.path;
    }
}

TEST(ProjectFormat, Sizes)
{
    struct Case
    {
        QJsonValue bytes;
        const char *card, *manage;
    };
    // A missing or negative size gives a dash, a different one in each view. The card stops at TB
    // with one decimal and the manage view at GB with two: 3 * 1024 is 3072 TB, and times 1024
    // again is 3145728 GB.
    const Case cases[] = {
        {QJsonValue(), "-", "—"},
        {-1, "-", "—"},
        {0, "0 B", "0 B"},
        {1023, "1023 B", "1023 B"},
        {1536, "1.5 KB", "1.5 KB"},
        {5.0 * 1024 * 1024 * 1024, "5.0 GB", "5.00 GB"},
        {3.0 * 1024 * 1024 * 1024 * 1024 * 1024, "3072.0 TB", "3145728.00 GB"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(project_format::cardSize(c.bytes), QLatin1String(c.card)) << c.bytes.toDouble();
        // Decoded as UTF-8 because the long dash does not exist in Latin-1.
        EXPECT_EQ(project_format::manageSize(c.bytes), QString::fromUtf8(c.manage)) << c.bytes.toDouble();
    }
}

TEST_F(English, RelativeTimes)
{
    // A fixed local time, since the dated results are shown in local time too. It is passed in as
    // "now", so the results do not depend on the day the test runs.
    const qint64 now = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 minute = 60'000;
    struct Case
    {
        QJsonValue when;
        QString expected;
    };
    // Numbers are milliseconds since the epoch and texts are ISO dates; the three-hour row is
    // given in UTC. A missing or unreadable value gives an empty text. Anything under a minute is
    // "just now", and eight days back is already old enough to show the date.
    const Case cases[] = {
        {QJsonValue(), QString()},
        {QStringLiteral("not a date"), QString()},
        {double(now - 59'000), QStringLiteral("just now")},
        {double(now - 5 * minute), QStringLiteral("5 min ago")},
        {QDateTime::fromMSecsSinceEpoch(now - 3 * 60 * minute).toUTC().toString(Qt::ISODate), QStringLiteral("3 h ago")},
        {double(now - 2 * 24 * 60 * minute), QStringLiteral("2 days ago")},
        {double(now - 8 * 24 * 60 * minute), QStringLiteral("2026-03-02 12:00")},
        {double(now + 10 * minute), QStringLiteral("2026-03-10 12:10")}, // the future shows its date
    };
    for (const Case &c : cases)
        EXPECT_EQ(project_format::relativeTime(c.when, now), c.expected) << c.when.toVariant().toString().toStdString();
}

TEST_F(English, DeleteQuestionNamesTheProjectAndWhatGoesWithIt)
{
    const QString text = project_list::deleteConfirmation(
        QJsonObject{{QStringLiteral("projectName"), QStringLiteral("North Plant")},
                    {QStringLiteral("pageCount"), 4},
                    {QStringLiteral("deviceCount"), 2}});
    EXPECT_TRUE(text.contains(QStringLiteral("\"North Plant\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cannot be undone")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pages that go with it: 4")));
    EXPECT_TRUE(text.contains(QStringLiteral("Devices that go with it: 2")));
    // This record has no counts, so both lines are left out instead of showing zero.
    const QString bare = project_list::deleteConfirmation(QJsonObject{{QStringLiteral("name"), QStringLiteral("Q")}});
    EXPECT_FALSE(bare.contains(QStringLiteral("go with it")));
}

TEST(ProjectListRules, TheEnabledFilterWorksOnTheLoadedPageOnly)
{
    // The second project has no "enabled" member and therefore counts as disabled.
    const QList<QJsonObject> page{QJsonObject{{QStringLiteral("projectId"), QStringLiteral("a")},
                                              {QStringLiteral("enabled"), true}},
                                  QJsonObject{{QStringLiteral("projectId"), QStringLiteral("b")}}};
    using project_list::EnabledFilter;
    EXPECT_EQ(project_list::filtered(page, EnabledFilter::All).size(), 2);
    EXPECT_EQ(project_list::filtered(page, EnabledFilter::Enabled).size(), 1);
    EXPECT_EQ(project_list::filtered(page, EnabledFilter::Disabled).size(), 1);
    // With only the enabled project loaded the result is empty; the filter does not look beyond
    // the list it is given.
    EXPECT_TRUE(project_list::filtered({page[0]}, EnabledFilter::Disabled).isEmpty());
    // The pager needs at least one project and more than one page, so 0 projects or a single page
    // hide it.
    EXPECT_FALSE(project_list::showPager(0, 3));
    EXPECT_FALSE(project_list::showPager(5, 1));
    EXPECT_TRUE(project_list::showPager(5, 2));
}
