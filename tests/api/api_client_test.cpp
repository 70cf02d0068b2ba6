/*
 * Drives an ApiClient against a test HTTP server and checks what reaches the server, how each call
 * settles and what the user is shown. Network traffic runs for real while time comes from a clock
 * the tests move by hand. A test therefore waits with waitUntil for a state to be reached and only
 * then advances the clock over a retry pause, a poll or a timeout. The cases cover headers and
 * encoding, token refresh, the queue of parked requests, and timeouts, cancelling and error
 * messages.
 */
#include "support/client_fixture.h"

#include "api/net/request_queue.h"
#include "api/net/token_refresher.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace velmora::testing {
namespace {

using ApiClientTest = ClientFixture;

// The caller passes /projects and the server must see /api/v1/projects, so the client adds the
// base path itself.
TEST_F(ApiClientTest, sendsBearerRequestIdAndJsonUnderBasePath)
{
    tokens->setToken(QStringLiteral("tok-1"));
    const ApiOutcome o = await(client->post(QStringLiteral("/projects"), QJsonObject{{"name", "A"}}));
    ASSERT_TRUE(o.ok);
    const RecordedRequest &r = server.requests().last();
    EXPECT_EQ(r.path, "/api/v1/projects");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-1");
    EXPECT_FALSE(r.headers.value("x-request-id").isEmpty());
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(r.json().toObject().value(u"name").toString(), u"A");
}

// The server needs the boundary from the content type to split the parts, and the transport
// creates it. The JSON content type set by the caller must therefore give way to the multipart
// one.
TEST_F(ApiClientTest, multipartKeepsTransportBoundary)
{
    ApiRequest r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("/projects/p1/image");
    r.bodyKind = BodyKind::Multipart;
    r.setHeader("Content-Type", "application/json");
    r.parts = {FormPart{QStringLiteral("file"), QByteArray("PNGDATA"), QStringLiteral("a \"b\".png"), {}}};
    ASSERT_TRUE(await(client->send(r)).ok);
    const QByteArray type = server.requests().last().headers.value("content-type");
    EXPECT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
    EXPECT_TRUE(server.requests().last().body.contains("PNGDATA"));
}

// An absolute URL sends the request to a second server. Its path also begins with /api/v1, so a
// matching path prefix must not be enough to get the token. The call still succeeds, just without
// the header.
TEST_F(ApiClientTest, tokenSentOnlyToConfiguredOrigin)
{
    TestHttpServer other;
    ASSERT_TRUE(other.start());
    tokens->setToken(QStringLiteral("secret-token"));
    ApiRequest r;
    r.path = QString::fromLatin1(other.baseUrl() + "/api/v1/steal");
    ASSERT_TRUE(await(client->send(r)).ok);
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().first().headers.contains("authorization"));
}

// A raw & or = would make the server see a second parameter. The space becomes %20 and not +, and
// é becomes its two UTF-8 bytes, %C3%A9.
TEST_F(ApiClientTest, queryValuesArePercentEncoded)
{
    await(client->get(QStringLiteral("/data/latest"), {{QStringLiteral("tagIds"), QStringLiteral("a&b=c d/é")}}));
    EXPECT_EQ(server.requests().last().query, "tagIds=a%26b%3Dc%20d%2F%C3%A9");
}

TEST_F(ApiClientTest, threeExpiredRequestsShareOneRefresh)
{
    tokens->setToken(QStringLiteral("old"));
    tokens->setRefreshToken(QStringLiteral("r-1"));
    server.setHandler([](const RecordedRequest &r) {
        if (r.path == "/api/v1/auth/refresh")
            return CannedReply::json(200, QJsonObject{{"success", true},
                                                      {"data",
                                                       QJsonObject{{"accessToken", "new"}, {"refreshToken", "r-2"}}}});
        // A request passes only with the refreshed token in its header, so a replay that kept its
        // old header would fail here.
        if (r.headers.value("authorization") != "Bearer new")
            return CannedReply::json(401, QJsonObject{{"code", "AUTH_003"}});
        return CannedReply::json(200, QJsonObject{{"data", QString::fromLatin1(r.path)}});
    });
    // The calls are all started before the first is awaited, so they go out with the old token.
    // Awaited one by one, the later ones would already start with the new token and share nothing.
    QList<ApiCallPtr> calls;
    for (const char *p : {"/a", "/b", "/c"})
        calls.append(client->get(QString::fromLatin1(p)));
    for (const auto &c : calls)
        ASSERT_TRUE(await(c).ok);
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 1);
    EXPECT_EQ(server.requests().last().json().isUndefined(), false);
    // Two GETs for each path: the first answered with 401, the second a replay after the refresh.
    // That makes six GETs around a single refresh.
    for (const char *p : {"/api/v1/a", "/api/v1/b", "/api/v1/c"})
        EXPECT_EQ(server.countRequests("GET", p), 2) << p;
    EXPECT_EQ(tokens->getToken(), u"new");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Two windows of one session: the second refresh must present the token the first one received,
// as the server ends the whole session when a used refresh token comes back.
TEST_F(ApiClientTest, aSiblingWindowRefreshesWithTheRotatedToken)
{
    // Maps a presented refresh token to its successor. The first window turns w-1 into w-2 and the
    // sibling turns w-2 into w-3. A replayed w-1 would be answered with w-2 again, so it is the
    // final w-3 that proves there was no replay.
    const QHash<QString, QString> issued{{"w-1", "w-2"}, {"w-2", "w-3"}};
    server.setHandler([&](const RecordedRequest &r) {
        if (r.path == "/api/v1/auth/refresh") {
            const QString used = r.json().toObject().value("refreshToken").toString();
            if (!issued.contains(used))
                return CannedReply::json(401, QJsonObject{{"code", "AUTH_004"}});
            QJsonObject tokens;
            tokens.insert("accessToken", QString(QStringLiteral("a-") + used));
            tokens.insert("refreshToken", issued.value(used));
            return CannedReply::json(200, QJsonObject{{"data", tokens}});
        }
        if (!r.headers.value("authorization").startsWith("Bearer a-"))
            return CannedReply::json(401, QJsonObject{{"code", "AUTH_003"}});
        return CannedReply::json(200, QJsonObject{{"data", true}});
    });
    // The sibling has its own holder and client but works on the same secret store, which is how
    // it can learn of the rotated token.
    TokenHolder siblingTokens(*secrets);
    ApiClient::Dependencies deps;
    deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
    deps.network = &network;
    deps.clock = &clock;
    deps.tokens = &siblingTokens;
    deps.messages = &messages;
    ApiClient sibling(deps);
    // Both windows start from the same stale pair. By the time the sibling refreshes, its own
    // copy, w-1, has been used by the first window.
    for (TokenHolder *holder : {tokens.get(), &siblingTokens}) {
        holder->setToken(QStringLiteral("expired"));
        holder->setRefreshToken(QStringLiteral("w-1"));
    }

    ASSERT_TRUE(await(client->get(QStringLiteral("/a"))).ok);
    ASSERT_TRUE(await(sibling.get(QStringLiteral("/b"))).ok) << "the sibling did not replay w-1";
    EXPECT_EQ(siblingTokens.getRefreshToken(), u"w-3");
    // The first window's own refresh gave it w-2, so w-3 can only have come from what the sibling
    // received later.
    EXPECT_EQ(tokens->currentRefreshToken(), u"w-3") << "the first window follows the chain in turn";
}

// The refresh is tried three times, at once and then after pauses of 1000 and 2000, before the
// session is given up. Both requests wait on that one series, so there are 3 refresh calls and not
// 6, and authenticationLost fires once.
TEST_F(ApiClientTest, failedRefreshRejectsEveryWaiterAndLogsOutOnce)
{
    tokens->setToken(QStringLiteral("old"));
    tokens->setRefreshToken(QStringLiteral("r-1"));
    tokens->persistRefreshToken(QStringLiteral("r-1"));
    server.setHandler([](const RecordedRequest &) { return CannedReply::json(401, QJsonObject{}); });
    int lost = 0;
    QObject::connect(client.get(), &ApiClient::authenticationLost, client.get(), [&] { ++lost; });
    const ApiCallPtr a = client->get(QStringLiteral("/a"));
    const ApiCallPtr b = client->get(QStringLiteral("/b"));
    // The pause starts only when the refused answer has come back over the network. Advancing the
    // clock before the timer exists would leave the retry waiting.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueIn(1000); }));
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueIn(2000); }));
    clock.advance(2000);
    EXPECT_FALSE(await(a).ok);
    EXPECT_FALSE(await(b).ok);
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 3);
    EXPECT_EQ(a->outcome().error.status, 401);
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(tokens->getToken().isEmpty());
    // Starts as true so that a callback that has not run by the next line fails the check instead
    // of passing it.
    bool stored = true;
    tokens->loadPersistedRefreshToken(nullptr, [&](std::optional<QString> v) { stored = v.has_value(); });
    EXPECT_FALSE(stored);
}

// The request is sent with the old token and replayed with the new one. A second 401 then ends the
// session, since refreshing again could go on without end.
TEST_F(ApiClientTest, replayedRequestRejectedOnSecond401WithoutSecondRefresh)
{
    tokens->setToken(QStringLiteral("old"));
    tokens->setRefreshToken(QStringLiteral("r-1"));
    server.setHandler([](const RecordedRequest &r) {
        // This reply has the token at the top level, without the data wrapper or a new refresh
        // token. The replay counted below shows that the client accepts it.
        if (r.path == "/api/v1/auth/refresh")
            return CannedReply::json(200, QJsonObject{{"accessToken", "new"}});
        return CannedReply::json(401, QJsonObject{});
    });
    const ApiOutcome o = await(client->get(QStringLiteral("/a")));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(server.countRequests("GET", "/api/v1/a"), 2);
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 1);
    EXPECT_TRUE(tokens->getToken().isEmpty());
}

// A 401 to a login means wrong credentials, not an expired token, so a refresh would be pointless.
// The caller gets the server's body unchanged and can show its message.
TEST_F(ApiClientTest, wrongPasswordNeverTriggersRefresh)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(401, QJsonObject{{"message", "Invalid username or password"}});
    });
    const ApiOutcome o = await(client->post(QStringLiteral("/auth/login"), QJsonObject{}, {.noRetry = true}));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error.body.toObject().value(u"message").toString(), u"Invalid username or password");
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 0);
}

TEST_F(ApiClientTest, serverDownParksRenameAndReplaysItOnce)
{
    // The client keeps its configured address, so the server has to come back on the same port.
    const quint16 port = server.port();
    server.stop();
    QList<QString> statuses;
    QObject::connect(&client->monitor(), &ConnectionMonitor::statusChanged, client.get(),
                     [&](ConnectionMonitor::Status s) { statuses.append(ConnectionMonitor::statusName(s)); });
    const ApiCallPtr rename = client->patch(QStringLiteral("/projects/p/pages/a/rename"),
                                            QJsonObject{{"newName", "b"}});
    // The first request has to fail on the network before the monitor goes offline; the read that
    // follows is parked without being tried.
    ASSERT_TRUE(waitUntil([&] { return client->queue().size() == 1; }));
    EXPECT_TRUE(client->monitor().isOffline());
    const ApiCallPtr read = client->get(QStringLiteral("/projects/p/pages"));
    EXPECT_EQ(client->queue().size(), 2);                                   // parked without touching the network
    ASSERT_TRUE(waitUntil([&] { return !client->monitor().isProbing(); })); // the first probe failed

    ASSERT_TRUE(server.start(port));
    // The next probe is due after one poll interval. It finds the server running again, and that
    // releases the two parked requests.
    clock.advance(ConnectionMonitor::POLL_INTERVAL);
    ASSERT_TRUE(waitUntil([&] { return rename->isSettled() && read->isSettled(); }));
    EXPECT_TRUE(rename->outcome().ok);
    EXPECT_TRUE(read->outcome().ok);
    // The first attempt met a stopped server and was not recorded, so a count of one means exactly
    // one replay.
    EXPECT_EQ(server.countRequests("PATCH", "/api/v1/projects/p/pages/a/rename"), 1);
    EXPECT_EQ(server.countRequests("GET", "/api/v1/projects/p/pages"), 1);
    // The status stays at recovering after the replay and turns to online only when this period
    // has passed without trouble.
    clock.advance(ConnectionMonitor::RECOVERING_PERIOD);
    EXPECT_EQ(client->monitor().getStatus(), ConnectionMonitor::Status::Online);
    EXPECT_EQ(statuses.first(), u"offline");
    EXPECT_TRUE(statuses.contains(QStringLiteral("recovering")));
    EXPECT_EQ(statuses.last(), u"online");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Neither a noRetry request nor a control write may be parked: both fail at once and leave the
// queue empty, each with its own message.
TEST_F(ApiClientTest, offlineFailuresThatMustNotWait)
{
    server.stop();
    const ApiOutcome login = await(client->post(QStringLiteral("/auth/login"), QJsonObject{}, {.noRetry = true}));
    EXPECT_FALSE(login.ok);
    EXPECT_TRUE(login.error.handled);
    ApiRequest control;
    control.method = QStringLiteral("POST");
    control.path = QStringLiteral("/projects/p/devices/d/tags/t/write");
    control.bodyKind = BodyKind::Json;
    // With this flag the write is refused instead of queued, so a command meant for now can't
    // reach the device once the server is back.
    control.options.controlWrite = true;
    EXPECT_FALSE(await(client->send(control)).ok);
    EXPECT_EQ(client->queue().size(), 0);
    EXPECT_EQ(messages.shown,
              (QStringList{QStringLiteral("Unable to connect to the server"),
                           QStringLiteral("Unable to connect to the server. The control command was not sent.")}));
}

TEST_F(ApiClientTest, queueFullRejectsThe51stRequest)
{
    server.stop();
    client->get(QStringLiteral("/first"));
    // Once the first request is parked the client counts as offline. The following ones then park
    // immediately, and the queue size can be checked without waiting.
    ASSERT_TRUE(waitUntil([&] { return client->queue().size() == 1; }));
    // Starts at 1 because /first already takes one place; the loop fills the queue exactly to its
    // limit.
    for (int i = 1; i < RequestQueue::MAX_QUEUE_SIZE; ++i)
        client->get(QStringLiteral("/more"));
    EXPECT_EQ(client->queue().size(), RequestQueue::MAX_QUEUE_SIZE);
    const ApiOutcome o = await(client->get(QStringLiteral("/one-too-many")));
    EXPECT_EQ(o.error.code, u"QUEUE_FULL");
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Operation queue is full. Please retry manually later.")});
}

TEST_F(ApiClientTest, parkedRequestsExpireAndLogoutClearsQueue)
{
    server.stop();
    const ApiCallPtr old = client->get(QStringLiteral("/old"));
    // Waits for the first probe to end as well, so that no probe is still under way when the clock
    // jumps.
    ASSERT_TRUE(waitUntil([&] { return client->queue().size() == 1 && !client->monitor().isProbing(); }));
    // One past the limit, so the request counts as too old by the time the server answers again.
    clock.advance(RequestQueue::MAX_AGE + 1); // probes fail meanwhile: server still down
    ASSERT_TRUE(server.start(server.port()));
    clock.advance(ConnectionMonitor::POLL_INTERVAL);
    EXPECT_EQ(await(old).error.code, u"REQUEST_EXPIRED");
    // An expired request is rejected on the client and must not be sent after the reconnect.
    EXPECT_EQ(server.countRequests("GET", "/api/v1/old"), 0);
}

// Clearing the session settles a parked request with an error instead of dropping it silently, so
// its caller still gets an answer.
TEST_F(ApiClientTest, clearingTheSessionRejectsParkedRequests)
{
    server.stop();
    const ApiCallPtr parked = client->put(QStringLiteral("/x"), QJsonObject{});
    ASSERT_TRUE(waitUntil([&] { return client->queue().size() == 1; }));
    client->clearSessionState();
    EXPECT_EQ(await(parked).error.code, u"QUEUE_CLEARED");
}

TEST_F(ApiClientTest, readTimesOutInVirtualTime)
{
    server.setHandler([](const RecordedRequest &) {
        CannedReply r;
        r.hold = true;
        return r;
    });
    const ApiCallPtr call = client->get(QStringLiteral("/slow"));
    // The request must have reached the server before the clock moves, so that the timeout hits a
    // call in flight.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(ApiClient::TIMEOUT_MS);
    const ApiOutcome o = await(call);
    EXPECT_EQ(o.error.transport, TransportFailure::TimedOut);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Request timed out")});
    // Unlike a failed connection, a timeout does not park the request. The server has already
    // received it, and a replay could carry it out twice.
    EXPECT_EQ(client->queue().size(), 0);
}

// Cancelling still settles the call, with its own transport failure, but shows no message because
// the caller asked for it.
TEST_F(ApiClientTest, cancelledRequestSettlesQuietly)
{
    server.setHandler([](const RecordedRequest &) {
        CannedReply r;
        r.hold = true;
        return r;
    });
    const ApiCallPtr call = client->get(QStringLiteral("/slow"));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    call->cancel();
    EXPECT_EQ(await(call).error.transport, TransportFailure::Cancelled);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ApiClientTest, errorShownOnceAndMarkedHandled)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(422, QJsonObject{{"code", "VALIDATION_001"}, {"message", "x"}});
    });
    const ApiOutcome o = await(client->post(QStringLiteral("/x")));
    EXPECT_TRUE(o.error.handled);
    // The server's text x is not shown; the user sees the client's own wording. The handled mark
    // lets the caller know that a message is already up.
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Input validation failed")});
}

} // namespace
} // namespace velmora::testing
