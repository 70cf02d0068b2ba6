/*
 * Tests the HTTP polling driver on a virtual clock and a fake client, so that ticks, timeouts and
 * retries happen exactly when a test asks for them. connect() sends the first poll at once; a test
 * then answers or fails it and advances the clock to reach the next retry or tick. Results are
 * seen through the onData callback, the driver status and the number of requests sent. Settings
 * parsing and field mapping are static functions and are tested without a connection.
 */
#include "data/sources/http_polling_driver.h"
#include "fake_http_client.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::FakeHttpClient;

namespace {

class PollingDriverTest : public ::testing::Test
{
protected:
    PollingDriverTest()
    {
        driver.onData([this](const TagValues &values) { deliveries.append(values); });
    }

    void connect(QJsonObject config)
    {
        // Only an absent url is filled in, so a test can still pass its own.
        if (!config.contains(QLatin1String("url")))
            config.insert(QStringLiteral("url"), QStringLiteral("http://plant.example/values"));
        // connected stays false until the driver reports success through this callback.
        driver.connect(config, [this](const Status &status) { connected = status.ok(); });
    }

    VirtualClock clock;
    FakeHttpClient http;
    // The driver is built from clock and http, so both must be declared before it; they are then
    // also destroyed after it.
    HttpPollingDriver driver{clock, http};
    QList<TagValues> deliveries;
    bool connected = false;
};

TEST_F(PollingDriverTest, DeliversSubscribedKeysOrAllKeysWhenNothingIsSubscribed)
{
    struct Case
    {
        QStringList subscribed;
        QStringList expected;
    };
    for (const Case &c :
         {Case{{QStringLiteral("a")}, {QStringLiteral("a")}}, Case{{}, {QStringLiteral("a"), QStringLiteral("b")}}}) {
        SCOPED_TRACE(qPrintable(c.subscribed.join(u',')));
        // Each case needs its own driver because subscriptions differ. It shares the fixture's
        // client, where the fixture's own driver has sent nothing, so the reply below reaches this
        // one.
        HttpPollingDriver fresh(clock, http);
        QList<TagValues> got;
        fresh.onData([&](const TagValues &values) { got.append(values); });
        fresh.subscribe(c.subscribed);
        fresh.connect({{QStringLiteral("url"), QStringLiteral("http://x/")}}, {});
        http.reply(200, R"({"a": 1, "b": 2})");
        ASSERT_EQ(got.size(), 1);
        QStringList ids;
        for (const TagValue &value : got.first()) {
            ids.append(value.tagId);
            EXPECT_EQ(value.quality, quality::GOOD);
            EXPECT_EQ(value.sourceId, QLatin1String("http-polling"));
        }
        EXPECT_EQ(ids, c.expected);
        // The clock and client outlive this driver, so its polling is ended before the next case
        // uses them.
        fresh.disconnect();
    }
}

TEST_F(PollingDriverTest, ScalarAnswerAfterResponsePathDeliversAnEmptyListAndConnects)
{
    connect({{QStringLiteral("responsePath"), QStringLiteral("data.temperature")}});
    // The path leads to the number 21.5, which has no keys to turn into tags. The poll still
    // counts as a success, hence one delivery with no values.
    http.reply(200, R"({"data": {"temperature": 21.5}})");
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_TRUE(deliveries.first().isEmpty());
    EXPECT_EQ(driver.getStatus(), driver_status::CONNECTED);
    EXPECT_TRUE(connected);
}

TEST_F(PollingDriverTest, FailingEndpointBacksOffThenResendsLastGoodValuesAsStaleOrUncertain)
{
    struct Case
    {
        const char *name;
        bool timeOut;
        QString expectedQuality;
    };
    // The kind of failure decides the quality of the resent values: a refused connection gives
    // STALE, a timeout UNCERTAIN.
    for (const Case &c : {Case{"refused", false, quality::STALE}, Case{"timeout", true, quality::UNCERTAIN}}) {
        SCOPED_TRACE(c.name);
        VirtualClock time;
        FakeHttpClient server;
        HttpPollingDriver polling(time, server);
        QList<TagValues> got;
        polling.onData([&](const TagValues &values) { got.append(values); });
        // The long interval keeps further ticks out of the retry sequence. With timeouts the last
        // failure comes 9000 ms after the tick (four times 500 plus waits of 1000, 2000 and 4000),
        // well before the next tick.
        polling.connect({{QStringLiteral("url"), QStringLiteral("http://x/")},
                         {QStringLiteral("interval"), 60000},
                         {QStringLiteral("timeout"), 500}},
                        {});
        // Answers the poll sent by connect() and so provides the last good value, 7, that is
        // resent later.
        server.reply(200, R"({"t": 7})");
        ASSERT_EQ(got.size(), 1);

        time.advance(60000); // the next tick fails four times
        const auto failOnce = [&] {
            // A timeout is produced by leaving the request unanswered for the configured 500 ms,
            // so that request stays in the client's queue.
            if (c.timeOut)
                time.advance(500);
            else
                server.failNetwork();
        };
        failOnce();
        // The waits double after each failure. Stopping 1 ms short proves that no retry comes
        // early: sent is 2 before the first retry (connect and tick), then 3, then 4.
        for (qint64 wait : {1000, 2000, 4000}) {
            EXPECT_EQ(polling.getStatus(), driver_status::ERROR);
            time.advance(wait - 1);
            EXPECT_EQ(server.sent, 1 + (wait == 1000 ? 1 : wait == 2000 ? 2 : 3)) << "retried early";
            time.advance(1);
            failOnce();
        }
        ASSERT_EQ(got.size(), 2);
        ASSERT_EQ(got.last().size(), 1);
        EXPECT_EQ(got.last().first().value.toInt(), 7);
        EXPECT_EQ(got.last().first().quality, c.expectedQuality);
        // The resent value carries the time of the resend, not that of the original reading.
        EXPECT_EQ(got.last().first().timestamp, time.nowMs());
        // In the timeout case four unanswered requests, the tick and its three retries, still hold
        // callbacks into the driver.
        server.pending.clear();
    }
}

TEST_F(PollingDriverTest, WithoutAnEarlierSuccessNothingIsResent)
{
    // Every request now fails inside send(), so neither the first try nor the single retry 1000 ms
    // later leaves a good value to resend.
    http.autoReply = FakeHttpClient::refused();
    connect({{QStringLiteral("retryCount"), 1}});
    clock.advance(1000);
    EXPECT_TRUE(connected) << "a failing endpoint does not fail connect";
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_EQ(driver.getStatus(), driver_status::ERROR);
    EXPECT_TRUE(driver.periodicActive());
}

TEST_F(PollingDriverTest, TickWhilePollIsInFlightIsSkippedAndEachTickStartsWithFreshRetries)
{
    // The timeout is far longer than the 3000 ms the poll hangs below, so only failNetwork() can
    // end it.
    connect({{QStringLiteral("interval"), 1000}, {QStringLiteral("timeout"), 30000}});
    http.reply(200, R"({"t": 1})");
    clock.advance(1000); // tick 1 starts a poll that hangs
    ASSERT_EQ(http.pending.size(), 1u);
    clock.advance(3000); // ticks 2-4 find it in flight
    EXPECT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.sent, 2);
    http.failNetwork(); // first failure of tick 1: one retry pending
    EXPECT_EQ(driver.retryCount(), 1);
    clock.advance(1000); // the retry; the tick at the same moment is skipped
    http.reply(200, R"({"t": 2})");
    EXPECT_EQ(driver.retryCount(), 0);
    // The earlier success set the count back to 0, and this tick starts a new poll whose first
    // failure makes it 1 again.
    clock.advance(1000);
    http.failNetwork();
    EXPECT_EQ(driver.retryCount(), 1) << "a new tick starts counting from zero";
}

TEST_F(PollingDriverTest, EmptyUrlOnlySetsErrorAndDisconnectStopsEverything)
{
    driver.connect({{QStringLiteral("url"), QString()}}, {});
    EXPECT_EQ(driver.getStatus(), driver_status::ERROR);
    EXPECT_EQ(http.sent, 0);
    driver.disconnect();
    EXPECT_EQ(driver.getStatus(), driver_status::DISCONNECTED);
    EXPECT_FALSE(driver.periodicActive());
    // Moving time on would expose any timer that survived disconnect().
    clock.advance(10000);
    EXPECT_EQ(http.sent, 0);
}

TEST_F(PollingDriverTest, SettingsReadNestedNamesAndLetFlatOnesWin)
{
    // timeout appears twice: 700 under connection and 900 directly under config. The flat 900
    // wins, while url and interval exist only in nested form and are taken from there. method and
    // retryCount are absent and show the defaults.
    const auto settings = HttpPollingDriver::Settings::fromConfig(
        {{QStringLiteral("config"),
          QJsonObject{{QStringLiteral("connection"),
                       QJsonObject{{QStringLiteral("url"), QStringLiteral("http://nested/")},
                                   {QStringLiteral("timeout"), 700}}},
                      {QStringLiteral("polling"), QJsonObject{{QStringLiteral("interval"), 2500}}},
                      {QStringLiteral("timeout"), 900}}}});
    EXPECT_EQ(settings.url, QLatin1String("http://nested/"));
    EXPECT_EQ(settings.interval, 2500);
    EXPECT_EQ(settings.timeout, 900);
    EXPECT_EQ(settings.method, QLatin1String("GET"));
    EXPECT_EQ(settings.retryCount, 3);
}

TEST_F(PollingDriverTest, PostSendsTheBodyAndConfiguredHeadersOverTheDefault)
{
    connect({{QStringLiteral("method"), QStringLiteral("POST")},
             {QStringLiteral("body"), QJsonObject{{QStringLiteral("q"), 1}}},
             {QStringLiteral("headers"), QJsonObject{{QStringLiteral("content-type"), QStringLiteral("text/plain")}}}});
    ASSERT_EQ(http.pending.size(), 1u);
    // The reference stays valid because the request is never answered and so stays in the queue.
    const DataHttpRequest &request = http.pending.front().request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"q":1})");
    // A single header shows that the configured content type replaces the default instead of being
    // added beside it.
    ASSERT_EQ(request.headers.size(), 1);
    EXPECT_EQ(request.headers.first().second, "text/plain");
}

TEST_F(PollingDriverTest, FieldMappingsDeliverOneScaledValuePerMapping)
{
    const QJsonArray mappings{QJsonObject{{QStringLiteral("tagId"), QStringLiteral("boiler_temp")},
                                          {QStringLiteral("jsonPath"), QStringLiteral("boiler.temp")},
                                          {QStringLiteral("scale"), 10},
                                          {QStringLiteral("offset"), 1}},
                              QJsonObject{{QStringLiteral("tagId"), QStringLiteral("missing")},
                                          {QStringLiteral("jsonPath"), QStringLiteral("nope")}}};
    const TagValues values = HttpPollingDriver::mapFields(
        QJsonArray{QJsonObject{{QStringLiteral("boiler"), QJsonObject{{QStringLiteral("temp"), 2}}}}}, mappings, 5);
    // There is one value per mapping even if its path leads nowhere; that value is null, so
    // results stay aligned with the mappings.
    ASSERT_EQ(values.size(), 2);
    // Scale is applied before offset: 2 * 10 + 1 = 21, not (2 + 1) * 10 = 30.
    EXPECT_EQ(values[0].value.toDouble(), 21);
    EXPECT_TRUE(values[1].value.isNull());
}

} // namespace
