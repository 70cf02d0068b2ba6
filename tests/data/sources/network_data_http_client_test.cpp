/*
 * Tests how the HTTP client resolves addresses and where it sends its credentials. The first test
 * calls the static resolve() on its own; the second sends real requests through a
 * QNetworkAccessManager to two test servers and compares the headers each one received.
 */
#include "data/sources/network_data_http_client.h"

#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::TestHttpServer;

namespace {

TEST(NetworkDataHttpClientTest, OnlyHttpAddressesAreSentAndPathsResolveAgainstTheServer)
{
    const QUrl server(QStringLiteral("http://scada.local:4000"));
    struct Case
    {
        QString url;
        QString expected; // empty: refused
    };
    for (const Case &c :
         {Case{QStringLiteral("/api/v1/demo/values"), QStringLiteral("http://scada.local:4000/api/v1/demo/values")},
          Case{QStringLiteral("https://other.example/x"), QStringLiteral("https://other.example/x")},
          Case{QStringLiteral("file:///etc/passwd"), {}}, Case{QStringLiteral("javascript:alert(1)"), {}}}) {
        SCOPED_TRACE(qPrintable(c.url));
        const auto resolved = NetworkDataHttpClient::resolve(QUrl(c.url), server);
        // A refused address gives no value, which becomes an empty string here so that one
        // comparison covers both outcomes.
        EXPECT_EQ(resolved ? resolved->toString() : QString(), c.expected);
    }
}

TEST(NetworkDataHttpClientTest, TheSessionTokenGoesOnlyToTheConfiguredServer)
{
    TestHttpServer configured, other;
    ASSERT_TRUE(configured.start());
    ASSERT_TRUE(other.start());
    QNetworkAccessManager network;
    NetworkDataHttpClient client(network, QUrl(QString::fromLatin1(configured.baseUrl())),
                                 [] { return QStringLiteral("secret"); });
    int answered = 0;
    DataHttpReply last;
    const auto done = [&](const DataHttpReply &reply) {
        ++answered;
        last = reply;
    };
    // The relative address goes to the configured server, the absolute one to the other.
    client.send(DataHttpRequest{QUrl(QStringLiteral("/values")), "GET", {}, {}, 5000}, done);
    client.send(DataHttpRequest{QUrl(QString::fromLatin1(other.baseUrl() + "/values")), "GET", {}, {}, 5000}, done);
    // Replies arrive asynchronously and in no fixed order, so the test waits for the count. last
    // holds whichever came second, and the checks on it must therefore hold for both servers.
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return answered == 2; }));
    ASSERT_EQ(configured.requests().size(), 1);
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_EQ(configured.requests().first().headers.value("authorization"), "Bearer secret");
    EXPECT_FALSE(other.requests().first().headers.contains("authorization"));
    EXPECT_TRUE(last.success());
    EXPECT_EQ(last.body, "{}");
}

} // namespace
