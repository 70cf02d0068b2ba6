/*
 * Checks ProjectCarouselStore against a test server, from the request sent to the answer handed
 * back. Loading and saving are asynchronous, so two helpers turn each callback into a return value
 * by waiting for it. Failures are treated differently by direction: a failed load quietly yields
 * the defaults, while a failed save is also shown to the user.
 */
#include "support/client_fixture.h"
#include "support/log_capture.h"

#include "api/rest/api_operations.h"
#include "preview/carousel/project_carousel_store.h"

#include <QJsonArray>

#include <optional>

namespace velmora::testing {
namespace {

class ProjectCarouselStoreTest : public ClientFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the client dereferenced on the next line comes
        // from it.
        ClientFixture::SetUp();
        operations = std::make_unique<ApiOperations>(*client);
        store = std::make_unique<ProjectCarouselStore>(*operations);
    }
    // The optional tells "no answer yet" from an answer that equals the defaults. If none arrives,
    // the failed expectation is recorded and the defaults are returned, so the test goes on
    // without reading an empty optional.
    CarouselConfig load()
    {
        std::optional<CarouselConfig> answer;
        store->load(QStringLiteral("demo"), &server, [&](const CarouselConfig &c) { answer = c; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(CarouselConfig{});
    }
    bool save(const CarouselConfig &config)
    {
        std::optional<bool> answer;
        store->save(QStringLiteral("demo"), config, &server, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // A save that is not answered counts as failed.
        return answer.value_or(false);
    }

    // Declared before the store, which is built from it, so it is destroyed after the store.
    std::unique_ptr<ApiOperations> operations;
    std::unique_ptr<ProjectCarouselStore> store;
};

TEST_F(ProjectCarouselStoreTest, loadsTheProjectsCarousel)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(200, QJsonObject{{"success", true},
                                                  {"data", QJsonObject{{"config", QJsonObject{{"carousel",
                                                      QJsonObject{{"enabled", true}, {"interval", 30000}}}}}}}});
    });
    const CarouselConfig config = load();
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.interval, 30000);
    EXPECT_EQ(server.requests().last().path, "/api/v1/projects/demo");
}

// A preview still works without stored settings, so a 500 reply leads to a log line and the
// default config but no message to the user.
TEST_F(ProjectCarouselStoreTest, aFailedLoadGivesTheDefaultsQuietly)
{
    server.setHandler([](const RecordedRequest &) { return CannedReply::json(500, QJsonObject{{"message", "down"}}); });
    LogCapture log;
    EXPECT_EQ(load(), DEFAULT_CAROUSEL_CONFIG);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(log.all().contains(QStringLiteral("[PreviewView] 加载轮播配置失败，使用默认配置:")));
}

// The body must hold config.carousel and nothing beside it. Sending other config keys, such as a
// theme, could overwrite values changed elsewhere. Reading the sent object back with fromJSON
// shows that no setting was lost on the way.
TEST_F(ProjectCarouselStoreTest, savesOnlyTheCarouselKeyOfTheConfig)
{
    CarouselConfig config;
    config.enabled = true;
    config.pageIds = {QStringLiteral("p2")};
    EXPECT_TRUE(save(config));
    const RecordedRequest &request = server.requests().last();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.path, "/api/v1/projects/demo");
    const QJsonObject body = request.json().toObject();
    EXPECT_EQ(body.keys(), QStringList{QStringLiteral("config")});
    EXPECT_EQ(body.value(u"config").toObject().keys(), QStringList{QStringLiteral("carousel")});
    EXPECT_EQ(CarouselConfig::fromJSON(body.value(u"config").toObject().value(u"carousel")), config);
}

// Here the user's own changes would be lost unnoticed, so the 403 has to reach all three places:
// the callback as false, the message list and the log.
TEST_F(ProjectCarouselStoreTest, aFailedSaveIsReportedNotSwallowed)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(403, QJsonObject{{"code", "FORBIDDEN"}, {"message", "Not allowed"}});
    });
    LogCapture log;
    EXPECT_FALSE(save(CarouselConfig{}));
    EXPECT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(log.all().contains(QStringLiteral("[PreviewView] 保存轮播配置失败:")));
}

} // namespace
} // namespace velmora::testing
