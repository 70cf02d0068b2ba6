/*
 * Checks the signed-in session kept by AuthStore: login, restore in a new window, permissions,
 * logout and profile changes. The store runs on the fixture's client, so its requests pass through
 * the test server, whose replies each test chooses. Two modes appear throughout. In bearer mode
 * the replies carry tokens, and the refresh token is kept in the secret store; in cookie mode they
 * carry none, and the store holds the marker httpOnly as its token.
 */
#include "support/client_fixture.h"
#include "support/file_mode.h"
#include "support/log_capture.h"

#include "api/net/request_queue.h"
#include "api/session/auth_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace velmora::testing {
namespace {

class AuthStoreTest : public ClientFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the store is built on its client.
        ClientFixture::SetUp();
        auth = std::make_unique<AuthStore>(*client);
    }

    // Turns the callback into a return value. If no answer arrives in time the test is marked as
    // failed and the caller gets a failure status, so an empty result is not read.
    Status loginAndWait(const QString &user, const QString &password)
    {
        std::optional<Status> result;
        auth->login(user, password, [&](const Status &s) { result = s; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Status::failure(QStringLiteral("no answer")));
    }

    // Takes the store as a parameter so that a second window's store can be restored too. The
    // result stays empty when no answer comes, which compares unequal to both true and false.
    std::optional<bool> restoreAndWait(AuthStore &store)
    {
        std::optional<bool> result;
        store.restoreSession([&](bool ok) { result = ok; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result;
    }

    // As a member of the derived class it is destroyed before the members of the base fixture.
    std::unique_ptr<AuthStore> auth;
};

// Gives login and refresh the same reply, with both tokens and a role entity that already lists
// its permissions, so no role has to be fetched. Paths not named here simply succeed.
CannedReply bearerLogin(const RecordedRequest &r)
{
    if (r.path == "/api/v1/auth/login" || r.path == "/api/v1/auth/refresh")
        return CannedReply::json(
            200, QJsonObject{{"success", true},
                             {"data",
                              QJsonObject{{"accessToken", "AT-secret-1"},
                                          {"refreshToken", "RT-secret-1"},
                                          {"user", QJsonObject{{"username", "ann"},
                                                               {"role", "user"},
                                                               {"roleEntity",
                                                                QJsonObject{{"code", "user"},
                                                                            {"permissions", QJsonArray{"project:view"}},
                                                                            {"menuIds", QJsonArray{1, 2}}}}}}}}});
    // The profile says admin where the login reply says user. A test can tell from the role which
    // of the two answers the store has used.
    if (r.path == "/api/v1/users/profile")
        return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"username", "ann"}, {"role", "admin"}}}});
    return CannedReply::json(200, QJsonObject{{"success", true}});
}

TEST_F(AuthStoreTest, bearerLoginHoldsTokensAndPermissionsWithoutLeakingThem)
{
    server.setHandler(bearerLogin);
    // Must exist before the login, or what is logged during it would be missed.
    LogCapture log;
    ASSERT_TRUE(loginAndWait(QStringLiteral("ann"), QStringLiteral("pa55-word")).ok());
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->permissions(), QStringList{QStringLiteral("project:view")});
    // The server sends the ids as the numbers 1 and 2; the store hands them out as strings.
    EXPECT_EQ(auth->menuIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(tokens->getToken(), u"AT-secret-1");
    // A request after login carries the token.
    await(client->get(QStringLiteral("/projects")));
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer AT-secret-1");

    EXPECT_FALSE(log.all().contains(QStringLiteral("secret")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("pa55-word")));
    // Only the secret store's file holds the refresh token, and only its user can read it.
    const QString path = secrets->filePath(TokenHolder::REFRESH_TOKEN_KEY);
    EXPECT_EQ(fileMode(path), 0600);
    // Searches the whole directory, subfolders included, so a stray copy in another file would be
    // found. The refresh token is allowed in its own file, while the password and the access token
    // are allowed in none.
    QDirIterator it(secretDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        EXPECT_FALSE(content.contains("pa55-word")) << qPrintable(file);
        EXPECT_FALSE(content.contains("AT-secret-1")) << qPrintable(file);
        if (file != path)
            EXPECT_FALSE(content.contains("RT-secret-1")) << qPrintable(file);
    }
}

TEST_F(AuthStoreTest, newWindowRestoresFromStoredRefreshToken)
{
    server.setHandler(bearerLogin);
    ASSERT_TRUE(loginAndWait(QStringLiteral("ann"), QStringLiteral("pw1234")).ok());

    // A second window: fresh token holder and client, same secret store.
    TokenHolder windowTokens(*secrets);
    ApiClient::Dependencies deps;
    deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
    deps.network = &network;
    deps.clock = &clock;
    deps.tokens = &windowTokens;
    ApiClient windowClient(deps);
    AuthStore windowAuth(windowClient);
    // Having a token in the secret store is not enough; the new window counts as signed in only
    // after restoreSession has succeeded.
    EXPECT_FALSE(windowAuth.isAuthenticated());
    EXPECT_EQ(restoreAndWait(windowAuth), true);
    EXPECT_TRUE(windowAuth.isAuthenticated());
    EXPECT_TRUE(windowAuth.isAdmin());
    // The profile's admin role carries no permission list, and the store grants the wildcard for
    // it.
    EXPECT_EQ(windowAuth.permissions(), QStringList{QStringLiteral("*:*")});
    // A restore sends the refresh first and then loads the profile, so the refresh is the last
    // request but one. It must present the token that the first window stored.
    EXPECT_EQ(server.requests().at(server.requests().size() - 2).json().toObject().value(u"refreshToken").toString(),
              u"RT-secret-1");
}

// The second call comes while the first is still running and joins it: two callbacks are answered,
// but just one refresh is sent.
TEST_F(AuthStoreTest, concurrentRestoresShareOneAttempt)
{
    server.setHandler([](const RecordedRequest &r) {
        if (r.path == "/api/v1/auth/refresh")
            return CannedReply::json(200, QJsonObject{{"success", true}}); // cookie mode
        return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"username", "c"}, {"role", "viewer"}}}});
    });
    int answers = 0;
    bool firstOk = false, secondOk = false;
    auth->restoreSession([&](bool ok) {
        firstOk = ok;
        ++answers;
    });
    auth->restoreSession([&](bool ok) {
        secondOk = ok;
        ++answers;
    });
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    EXPECT_TRUE(firstOk && secondOk);
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 1);
    EXPECT_EQ(auth->token(), u"httpOnly");
    // No refresh token is held here, so the body is an empty object and the session rests on the
    // cookie.
    EXPECT_EQ(server.requests().first().json().toObject(), QJsonObject());
    // Restored already: answers at once without another request.
    EXPECT_EQ(restoreAndWait(*auth), true);
    EXPECT_EQ(server.countRequests("POST", "/api/v1/auth/refresh"), 1);
}

// With nothing to restore from, the refresh is still tried, since a cookie could exist that the
// client can't see. It is refused three times before the answer is false.
TEST_F(AuthStoreTest, restoreWithoutStoredTokenOrCookieFails)
{
    server.setHandler([](const RecordedRequest &) { return CannedReply::json(401, QJsonObject{}); });
    std::optional<bool> result;
    auth->restoreSession([&](bool ok) { result = ok; });
    // The pause grows with the attempt: 1000 before the first retry and 2000 before the second.
    // The timer has to be pending before the clock is moved.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueIn(1000 * attempt); }));
        clock.advance(1000 * attempt);
    }
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // True although the restore failed: it tells that the attempt is over, while isAuthenticated
    // tells how it went.
    EXPECT_TRUE(auth->sessionRestored());
    EXPECT_FALSE(auth->isAuthenticated());
}

TEST_F(AuthStoreTest, failedLoginShowsServerMessageAtOnce)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(401, QJsonObject{{"message", "Invalid username or password"}});
    });
    const Status s = loginAndWait(QStringLiteral("ann"), QStringLiteral("wrong"));
    EXPECT_EQ(s.error(), u"Invalid username or password");
    // One request in total: a refused login is neither repeated nor followed by a refresh.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(auth->loading());
}

// Permissions come from the role entity in the reply or, when there is only a roleId, from
// fetching that role. If the fetch fails, an admin still gets the wildcard and a plain user gets
// an empty list.
TEST_F(AuthStoreTest, permissionsFromRoleIdAndFallbacks)
{
    struct Case
    {
        const char *name;
        QJsonObject user;
        int roleStatus;
        QStringList expected;
    };
    // In the last case the entity lists just x:y, yet the admin code widens it to the wildcard. No
    // role is fetched there, so its 200 plays no part.
    const QList<Case> cases = {
        {"roleIdFetched", QJsonObject{{"roleId", 7}}, 200, {QStringLiteral("alarm:view")}},
        {"roleFetchFailsPlainUser", QJsonObject{{"roleId", 7}, {"role", "user"}}, 500, {}},
        {"roleFetchFailsAdmin", QJsonObject{{"roleId", 7}, {"role", "admin"}}, 500, {QStringLiteral("*:*")}},
        {"adminEntityWithoutAll",
         QJsonObject{{"roleEntity", QJsonObject{{"code", "admin"}, {"permissions", QJsonArray{"x:y"}}}}},
         200,
         {QStringLiteral("*:*")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const RecordedRequest &r) {
            if (r.path == "/api/v1/roles/7")
                return CannedReply::json(c.roleStatus,
                                         QJsonObject{{"data", QJsonObject{{"permissions", QJsonArray{"alarm:view"}}}}});
            return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"user", c.user}}}});
        });
        // A new store for each case, so permissions from the case before can't make the next one
        // pass.
        AuthStore store(*client);
        std::optional<Status> done;
        store.login(QStringLiteral("u"), QStringLiteral("p"), [&](const Status &s) { done = s; });
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
        EXPECT_EQ(store.permissions(), c.expected);
        EXPECT_EQ(store.token(), u"httpOnly"); // no access token in the reply: cookie mode
    }
}

// The two cases run on the same store. The empty body in the second therefore also shows that the
// first logout left no refresh token behind to be sent.
TEST_F(AuthStoreTest, logoutSendsRefreshTokenOnlyWhenARealOneIsHeld)
{
    struct Case
    {
        const char *name;
        bool bearer;
        QJsonObject expectedBody;
    };
    const QList<Case> cases = {
        {"bearer", true, QJsonObject{{"refreshToken", "RT-secret-1"}}},
        {"cookie", false, QJsonObject{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const RecordedRequest &r) {
            // In the cookie case only the login reply is replaced, by one without tokens; other
            // paths still go to bearerLogin.
            if (!c.bearer && r.path == "/api/v1/auth/login")
                return CannedReply::json(200,
                                         QJsonObject{{"data", QJsonObject{{"user", QJsonObject{{"role", "user"}}}}}});
            return bearerLogin(r);
        });
        ASSERT_TRUE(loginAndWait(QStringLiteral("ann"), QStringLiteral("pw1234")).ok());
        bool done = false;
        auth->logout([&](const Status &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The callback has run by now, so the logout request has been recorded and is the latest
        // one.
        EXPECT_EQ(server.requests().last().path, "/api/v1/auth/logout");
        EXPECT_EQ(server.requests().last().json().toObject(), c.expectedBody);
        EXPECT_FALSE(auth->isAuthenticated());
    }
}

TEST_F(AuthStoreTest, logoutForgetsEverythingAndDropsParkedRequests)
{
    server.setHandler(bearerLogin);
    ASSERT_TRUE(loginAndWait(QStringLiteral("ann"), QStringLiteral("pw1234")).ok());
    // The server is down from here on, so the logout can't reach it. What follows shows that the
    // local session is cleared all the same.
    server.stop();
    const ApiCallPtr parked = client->get(QStringLiteral("/projects"));
    ASSERT_TRUE(waitUntil([&] { return client->queue().size() == 1; }));
    auth->logout();
    EXPECT_EQ(await(parked).error.code, u"QUEUE_CLEARED");
    EXPECT_FALSE(auth->isAuthenticated());
    // Back to false, unlike after a failed restore, so the store no longer counts the restore as
    // done.
    EXPECT_FALSE(auth->sessionRestored());
    EXPECT_TRUE(auth->permissions().isEmpty());
    EXPECT_FALSE(QFile::exists(secrets->filePath(TokenHolder::REFRESH_TOKEN_KEY)));
    // The user chose to sign out, so neither the dropped request nor the unreachable server may
    // bring up a message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AuthStoreTest, savedProfileMergesIntoUserAndKeepsPermissions)
{
    server.setHandler(bearerLogin);
    ASSERT_TRUE(loginAndWait(QStringLiteral("ann"), QStringLiteral("pw1234")).ok());
    int changes = 0;
    // Connected after the login, so the changes signalled by the login itself are not counted.
    QObject::connect(auth.get(), &AuthStore::changed, [&changes] { ++changes; });

    auth->mergeIntoUser(QJsonObject{{"displayName", "Ann Lee"}, {"email", "ann@example.org"}});

    // Two fields merged in one call give a single signal, and it is sent before mergeIntoUser
    // returns, as nothing is awaited here.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(auth->user().value("displayName").toString(), u"Ann Lee");
    EXPECT_EQ(auth->user().value("email").toString(), u"ann@example.org");
    // The merge overwrites or adds only the given keys, so the user name from the login survives.
    EXPECT_EQ(auth->user().value("username").toString(), u"ann");
    EXPECT_EQ(auth->permissions(), QStringList{QStringLiteral("project:view")});

    // Signed out: nothing to merge into, no user appears.
    auth->logout();
    auth->mergeIntoUser(QJsonObject{{"displayName", "Ghost"}});
    EXPECT_FALSE(auth->hasUser());
}

} // namespace
} // namespace velmora::testing
