/*
 * Pins down how carousel settings are read from JSON, merged, and shown as remaining time. JSON
 * literals go through the real Qt parser and then into CarouselConfig, so the tests cover wrong
 * types as well as wrong values. Settings are judged member by member: a bad one falls back while
 * its good neighbours are kept. The last table feeds whole project replies to
 * ProjectCarouselStore::readProjectReply, where an absent carousel and a malformed one have
 * different outcomes.
 */
#include "preview/carousel/carousel_config.h"
#include "preview/carousel/carousel_time_text.h"
#include "preview/carousel/project_carousel_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Text that fails to parse gives an empty object here, not an error, so a typo in a literal shows
// up as a config full of defaults.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(CarouselConfig, readsEveryMember)
{
    const CarouselConfig config = CarouselConfig::fromJSON(object(
        R"({"enabled":true,"interval":30000,"pageIds":["a","b"],"loop":false,"transition":"slide-right",
            "autoStart":true,"showSinglePage":true})"));
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.interval, 30000);
    EXPECT_EQ(config.pageIds, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(config.loop);
    EXPECT_EQ(config.transition, CarouselTransition::SlideRight);
    EXPECT_TRUE(config.autoStart);
    EXPECT_TRUE(config.showSinglePage);
    // The round trip catches a member that is read but not written, or written under another key.
    EXPECT_EQ(CarouselConfig::fromJSON(config.toJSON()), config);
}

struct BadValueCase
{
    const char *json;
    CarouselConfig expected;
};

// Builds an expected config from the defaults plus one change, so a table row names just the
// member that should differ.
CarouselConfig with(std::function<void(CarouselConfig &)> change)
{
    CarouselConfig config;
    change(config);
    return config;
}

class CarouselConfigBadValues : public ::testing::TestWithParam<BadValueCase>
{
};

TEST_P(CarouselConfigBadValues, fallBackToDefaults)
{
    const QJsonDocument doc = QJsonDocument::fromJson(GetParam().json);
    // fromJSON must also survive values that are not objects. Arrays are passed on as arrays, and
    // text that does not parse, such as "not json at all", is passed on as a JSON string.
    const QJsonValue json = doc.isObject() ? QJsonValue(doc.object())
                            : doc.isArray() ? QJsonValue(doc.array())
                                            : QJsonValue(QString::fromUtf8(GetParam().json));
    EXPECT_EQ(CarouselConfig::fromJSON(json), GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarouselConfigBadValues,
    ::testing::Values(BadValueCase{"not json at all", CarouselConfig{}}, BadValueCase{"[1,2]", CarouselConfig{}},
                      BadValueCase{R"({"interval":0})", CarouselConfig{}},
                      BadValueCase{R"({"interval":-5000})", CarouselConfig{}},
                      BadValueCase{R"({"interval":"15000"})", CarouselConfig{}},
                      BadValueCase{R"({"interval":1})", CarouselConfig{}},
                      BadValueCase{R"({"interval":1e300})", CarouselConfig{}},
                      BadValueCase{R"({"interval":15000.9})", with([](auto &c) { c.interval = 15000; })},
                      BadValueCase{R"({"transition":"zoom"})", CarouselConfig{}},
                      BadValueCase{R"({"transition":3,"loop":false})", with([](auto &c) { c.loop = false; })},
                      BadValueCase{R"({"enabled":"true","loop":0,"autoStart":null})", CarouselConfig{}},
                      BadValueCase{R"({"pageIds":"p1"})", CarouselConfig{}},
                      BadValueCase{R"({"pageIds":["p1",2,null,"","p1","p2"]})",
                                   with([](auto &c) { c.pageIds = {QStringLiteral("p1"), QStringLiteral("p2")}; })}));

// A bad change falls back to the current value, not to the default: with -1 the interval stays at
// 60000 instead of returning to 10000. The valid members of the same change still apply.
TEST(CarouselConfig, mergeKeepsCurrentValuesForBadChanges)
{
    CarouselConfig config;
    config.interval = 60000;
    config.transition = CarouselTransition::None;
    const CarouselConfig merged = config.merged(object(R"({"interval":-1,"enabled":true,"transition":"slide-left"})"));
    EXPECT_EQ(merged.interval, 60000);
    EXPECT_TRUE(merged.enabled);
    EXPECT_EQ(merged.transition, CarouselTransition::SlideLeft);
}

TEST(CarouselConfig, controlsShowWhenEnabledWithSeveralPagesOrSinglePagesWanted)
{
    CarouselConfig config;
    EXPECT_FALSE(config.showsControls(3));
    config.enabled = true;
    EXPECT_TRUE(config.showsControls(2));
    EXPECT_FALSE(config.showsControls(1));
    config.showSinglePage = true;
    EXPECT_TRUE(config.showsControls(1));
}

struct RemainingCase
{
    qint64 interval;
    qint64 elapsed;
    const char *text;
};

class CarouselRemainingTime : public ::testing::TestWithParam<RemainingCase>
{
};

// The remaining time is rounded up to whole seconds before the format is chosen. With 60000 and 1,
// 59999 ms are left, which rounds up to 60 s and reads "1m0s". With 10000 and 800, 9200 ms read
// "10s". An elapsed time past the interval gives "0s", not a negative number.
TEST_P(CarouselRemainingTime, roundsUpAndSwitchesToMinutesFromSixtySeconds)
{
    EXPECT_EQ(formatRemainingTime(GetParam().interval, GetParam().elapsed), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, CarouselRemainingTime,
                         ::testing::Values(RemainingCase{80000, 5000, "1m15s"}, RemainingCase{10000, 800, "10s"},
                                           RemainingCase{60000, 0, "1m0s"}, RemainingCase{60000, 1, "1m0s"},
                                           RemainingCase{60000, 1000, "59s"}, RemainingCase{10000, 9001, "1s"},
                                           RemainingCase{10000, 10000, "0s"}, RemainingCase{10000, 12000, "0s"}));

struct ReplyCase
{
    const char *name;
    const char *body;
    bool ok;
    qint64 interval; // when ok
};

class ProjectCarouselReply : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ProjectCarouselReply, readsConfigCarousel)
{
    const QJsonDocument doc = QJsonDocument::fromJson(GetParam().body);
    // A body that is not JSON, such as an HTML page, reaches the reader as a string value, so the
    // refusal tested is the reader's own.
    const QJsonValue body = doc.isNull() ? QJsonValue(QString::fromUtf8(GetParam().body)) : QJsonValue(doc.object());
    const Result<CarouselConfig> result = ProjectCarouselStore::readProjectReply(body);
    // A mismatch ends the test here, before value() could be called on a result that holds none.
    ASSERT_EQ(result.ok(), GetParam().ok);
    if (result.ok()) {
        EXPECT_EQ(result.value().interval, GetParam().interval);
    }
}

// A missing config or carousel counts as success with the default interval of 10000, because a
// project need not have one. A carousel or config of the wrong type is an error. The config may
// also arrive as JSON text inside a string, which needs a second parse. The row names become test
// names, so GoogleTest needs them unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectCarouselReply,
    ::testing::Values(
        ReplyCase{"envelope", R"({"success":true,"data":{"id":"demo","config":{"carousel":{"interval":15000}}}})",
                  true, 15000},
        ReplyCase{"bareProject", R"({"id":"demo","config":{"carousel":{"interval":30000},"theme":"dark"}})", true,
                  30000},
        ReplyCase{"configAsText", R"({"data":{"config":"{\"carousel\":{\"interval\":60000}}"}})", true, 60000},
        ReplyCase{"noConfig", R"({"data":{"id":"demo"}})", true, 10000},
        ReplyCase{"noCarousel", R"({"data":{"config":{"theme":"dark"}}})", true, 10000},
        ReplyCase{"carouselNotAnObject", R"({"data":{"config":{"carousel":[1]}}})", false, 0},
        ReplyCase{"configNotAnObject", R"({"data":{"config":42}})", false, 0},
        ReplyCase{"notJson", "<html>busy</html>", false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora::testing
