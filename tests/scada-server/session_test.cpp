/*
 * The tests follow a login through its life: tokens issued, refreshed, replayed, expired, revoked
 * by logout, password change or account removal, and guessing held back. Each test gets its own
 * running server from SetUp and speaks to it over HTTP. Time passes only when a test adds to
 * m_now, so expiry, grace and hold periods are checked to the millisecond without waiting. The
 * limits come from constants of the server's own types where those exist, so the tests follow when
 * the constants change.
 */
#include "server_fixture.h"

namespace velmora::server::testing {
namespace {

class SessionTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer();
    }
    // Sends no access token: the refresh token in the body is the only proof of the session.
    HttpResult refresh(const QString &refreshToken)
    {
        return call("POST", "/api/v1/auth/refresh", {}, json({{QStringLiteral("refreshToken"), refreshToken}}));
    }
    static QByteArray credentials(const QString &username, const QString &password)
    {
        return json({{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    }
    // An empty address leaves the source to the system, while OTHER_CLIENT makes the server see a
    // second client.
    HttpResult loginFrom(const QHostAddress &from, const QString &username, const QString &password)
    {
        return send(port(), {"POST", "/api/v1/auth/login", credentials(username, password)}, from);
    }
    static inline const QHostAddress OTHER_CLIENT{QStringLiteral("127.0.0.2")};
    static inline const QString WRONG = QStringLiteral("nope");
};

TEST_F(SessionTest, LoginReturnsTokensAndTheProfileWithRolePermissions)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    EXPECT_FALSE(session.value(QStringLiteral("accessToken")).toString().isEmpty());
    EXPECT_FALSE(session.value(QStringLiteral("refreshToken")).toString().isEmpty());
    const QJsonObject user = session.value(QStringLiteral("user")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    // The comparison is with the whole array, so the admin role must hold the one entry "*:*" and
    // nothing else.
    EXPECT_EQ(user.value(QStringLiteral("roleEntity")).toObject().value(QStringLiteral("permissions")).toArray(),
              QJsonArray{QStringLiteral("*:*")});

    const HttpResult profile = call("GET", "/api/v1/users/profile",
                                    session.value(QStringLiteral("accessToken")).toString());
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(profile.data().toObject().value(QStringLiteral("username")).toString(), QStringLiteral("admin"));
    // A reply that carried a password hash labelled pbkdf2 would fail here.
    EXPECT_FALSE(profile.body.contains("pbkdf2"));
}

TEST_F(SessionTest, BadCredentialsAreRefusedWithoutAnAuthenticationChallenge)
{
    struct Case
    {
        const char *username;
        const char *password;
        int status;
        const char *code;
    };
    // A wrong password and an unknown name get the same status and code, so the reply does not
    // tell whether an account exists. An empty field is reported under a different code, as faulty
    // input.
    const Case cases[] = {
        {"admin", "wrong", 400, "INVALID_CREDENTIALS"},
        {"nobody", "whatever", 400, "INVALID_CREDENTIALS"},
        {"", "x", 400, "VALIDATION_001"},
        {"admin", "", 400, "VALIDATION_001"},
    };
    for (const Case &c : cases) {
        const HttpResult r = call("POST", "/api/v1/auth/login", {},
                                  json({{QStringLiteral("username"), QString::fromLatin1(c.username)},
                                        {QStringLiteral("password"), QString::fromLatin1(c.password)}}));
        EXPECT_EQ(r.status, c.status) << c.username;
        EXPECT_EQ(r.code(), QString::fromLatin1(c.code)) << c.username;
    }
}

TEST_F(SessionTest, RepeatedFailuresHoldBackTheGuessingAddressForAMinute)
{
    const QString right = QString::fromLatin1(ADMIN_PASSWORD);
    // Each of the allowed failures is still answered as a plain wrong password. Only the attempt
    // after them is held.
    for (int i = 0; i < LoginLimits{}.failuresPerPair; ++i)
        EXPECT_EQ(loginFrom({}, QStringLiteral("admin"), WRONG).status, 400);
    // Every spelling of the name that reaches the account is the same account.
    for (const QString &variant : {QStringLiteral("admin"), QStringLiteral(" admin "), QStringLiteral("ADMIN\t")}) {
        SCOPED_TRACE(variant.toStdString());
        // The right password is sent and still gets 429, so the hold applies whatever the password
        // is. " admin " and "ADMIN\t" must share the count of "admin"; with a count per spelling,
        // a guesser could go on by varying spaces or letter case.
        const HttpResult held = loginFrom({}, variant, right);
        EXPECT_EQ(held.status, 429);
        EXPECT_EQ(held.code(), QStringLiteral("TOO_MANY_ATTEMPTS"));
    }
    // The owner at another address is not locked out by the stranger.
    EXPECT_EQ(loginFrom(OTHER_CLIENT, QStringLiteral("admin"), right).status, 200);
    // The clock has stood still since the failures, so this lands exactly on the end of the hold.
    // Login must work at that instant, not one millisecond later.
    m_now += LoginLimits{}.holdMs;
    EXPECT_EQ(loginFrom({}, QStringLiteral("admin"), right).status, 200);
}

TEST_F(SessionTest, ConcurrentGuessesCannotOverrunTheLimit)
{
    // The request is encoded once and sent on 40 connections, so the attempts overlap on the
    // server. Counting a failure only after its password check had finished could let more than
    // the limit through.
    const QByteArray guess = encode({"POST", "/api/v1/auth/login", credentials(QStringLiteral("admin"), WRONG)});
    const QList<HttpResult> results = sendAll(port(), QList<QByteArray>(40, guess));
    int checked = 0;
    int held = 0;
    for (const HttpResult &r : results) {
        // The comparisons add 0 or 1. The two expected totals sum to 40, so a reply with some
        // other status, or none at all, fails the test.
        checked += r.status == 400;
        held += r.status == 429;
    }
    EXPECT_EQ(checked, LoginLimits{}.failuresPerPair);
    EXPECT_EQ(held, 40 - LoginLimits{}.failuresPerPair);
}

TEST_F(SessionTest, RefreshIssuesANewPairAndLogoutEndsTheWholeChain)
{
    const QJsonObject first = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const HttpResult rotated = refresh(first.value(QStringLiteral("refreshToken")).toString());
    ASSERT_EQ(rotated.status, 200);
    // The refresh answers with a new refresh token, which has to differ from the one handed in.
    const QString second = rotated.data().toObject().value(QStringLiteral("refreshToken")).toString();
    EXPECT_NE(second, first.value(QStringLiteral("refreshToken")).toString());
    EXPECT_EQ(call("GET", "/api/v1/users/profile",
                   rotated.data().toObject().value(QStringLiteral("accessToken")).toString())
                  .status,
              200);

    // Logout gets no access token here; the refresh token alone names the session to end.
    EXPECT_EQ(call("POST", "/api/v1/auth/logout", {}, json({{QStringLiteral("refreshToken"), second}})).status, 200);
    EXPECT_EQ(refresh(second).status, 401);
    // The clock has not moved, so the first token would still be within its grace period. Its
    // refusal shows that logout ended the chain and not just the latest token.
    EXPECT_EQ(refresh(first.value(QStringLiteral("refreshToken")).toString()).status, 401);
}

TEST_F(SessionTest, AReplayedRefreshTokenEndsTheWholeSession)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QString original = session.value(QStringLiteral("refreshToken")).toString();
    const HttpResult rotated = refresh(original);
    ASSERT_EQ(rotated.status, 200);
    const QString next = rotated.data().toObject().value(QStringLiteral("refreshToken")).toString();
    const QString access = rotated.data().toObject().value(QStringLiteral("accessToken")).toString();

    // One millisecond past the grace, a second use of the original no longer counts as a parallel
    // request but as a replay.
    m_now += SessionService::REFRESH_GRACE_MS + 1;
    // This refused call is what ends the session, so it has to come before the checks below.
    EXPECT_EQ(refresh(original).status, 401);
    // The thief's copy and the owner's current tokens are all dead now.
    EXPECT_EQ(refresh(next).status, 401);
    EXPECT_EQ(call("GET", "/api/v1/users/profile", access).status, 401);
    EXPECT_EQ(call("GET", "/api/v1/users/profile", session.value(QStringLiteral("accessToken")).toString()).status,
              401);
    // Other sessions of the same user are not touched.
    EXPECT_EQ(call("GET", "/api/v1/users/profile", adminToken()).status, 200);
}

TEST_F(SessionTest, TwoRefreshesAtOnceBothSucceedButOnlyWithinTheGrace)
{
    const QString original = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD))
                                 .value(QStringLiteral("refreshToken"))
                                 .toString();
    const HttpResult first = refresh(original);
    ASSERT_EQ(first.status, 200);
    // Half the grace has passed, so the original is still accepted a second time although it has
    // already been exchanged.
    m_now += SessionService::REFRESH_GRACE_MS / 2;
    const HttpResult second = refresh(original); // the other request that raced the first
    ASSERT_EQ(second.status, 200);
    const QString fromFirst = first.data().toObject().value(QStringLiteral("refreshToken")).toString();
    // Once the successor has been used, the old token is no longer "the previous one".
    ASSERT_EQ(refresh(fromFirst).status, 200);
    // Only half the grace has gone by, so it is the use of the successor that ends the original's
    // acceptance, not the time. After this refusal the token from the second refresh is refused as
    // well.
    EXPECT_EQ(refresh(original).status, 401);
    EXPECT_EQ(refresh(second.data().toObject().value(QStringLiteral("refreshToken")).toString()).status, 401);
}

TEST_F(SessionTest, LogoutEndsTheAccessTokenToo)
{
    for (const bool withRefreshToken : {true, false}) {
        SCOPED_TRACE(withRefreshToken ? "refresh token in the body" : "access token only");
        const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
        const QString access = session.value(QStringLiteral("accessToken")).toString();
        // Shows that the token works before logout, so the 401 afterwards is due to the logout.
        ASSERT_EQ(call("GET", "/api/v1/users/profile", access).status, 200);
        // In the second round the body is empty and the server has to find the session through the
        // access token. The refresh token must be dead in both rounds.
        const QByteArray body = withRefreshToken ? json(
                                    {{QStringLiteral("refreshToken"), session.value(QStringLiteral("refreshToken"))}})
                                                 : QByteArray();
        ASSERT_EQ(call("POST", "/api/v1/auth/logout", access, body).status, 200);
        EXPECT_EQ(call("GET", "/api/v1/users/profile", access).status, 401);
        EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 401);
    }
}

TEST_F(SessionTest, TokensExpire)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QString access = session.value(QStringLiteral("accessToken")).toString();
    // The token was issued at the present m_now, so this lands exactly on its end. It is already
    // refused there: it is valid for less than the full period, not up to and including it.
    m_now += TokenSigner::DEFAULT_TTL_MS;
    const HttpResult expired = call("GET", "/api/v1/users/profile", access);
    EXPECT_EQ(expired.status, 401);
    // The message has to name expiry as the reason, not merely refuse the token.
    EXPECT_TRUE(expired.json().value(QStringLiteral("message")).toString().contains(QStringLiteral("expired")));
    // The refresh token outlives the access token, so an expired session can still be renewed
    // without a password.
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 200);
    m_now += SessionService::REFRESH_TTL_MS;
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 401);
}

TEST_F(SessionTest, ForgedOrMalformedTokensAreRefused)
{
    const QString access = adminToken();
    QString tampered = access;
    // Swapping to B when the character is A, and to A otherwise, guarantees a real change. The
    // second to last character is used because the last one of an unpadded base64 text can hold
    // spare bits that decoding drops, so a change there might make no difference.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == QLatin1Char('A') ? QLatin1Char('B')
                                                                                      : QLatin1Char('A');
    const QStringList payload = access.split(QLatin1Char('.'));
    // The first and last parts come from a genuine token and only the middle is exchanged, so a
    // signature made for other content must not be accepted. The remaining two tokens cover text
    // without dots and text with three parts but no usable content.
    const QString otherPayload = payload[0] + QLatin1Char('.')
                                 + QStringLiteral("eyJzdWIiOiIxIiwiZXhwTXMiOjk5OTk5OTk5OTk5OTk5fQ") + QLatin1Char('.')
                                 + payload[2];
    for (const QString &token : {tampered, otherPayload, QStringLiteral("abc"), QStringLiteral("a.b.c")})
        EXPECT_EQ(call("GET", "/api/v1/users/profile", token).status, 401) << token.toStdString();
}

TEST_F(SessionTest, DisablingAUserEndsItsSession)
{
    const QString engineer = tokenWithPermissions(QStringLiteral("eve"), {QStringLiteral("project:view")});
    ASSERT_EQ(call("GET", "/api/v1/users/profile", engineer).status, 200);
    // The first hit is taken as the user, so the keyword must not match another account listed
    // before it. The id is a number and goes into the path as decimal digits.
    const HttpResult users = call("GET", "/api/v1/users?keyword=eve", adminToken());
    const QJsonValue id = users.data().toArray().first().toObject().value(QStringLiteral("id"));
    ASSERT_EQ(call("DELETE", "/api/v1/users/" + QByteArray::number(id.toInteger()), adminToken()).status, 200);
    // The clock has not moved, so the token has not expired; it is refused because of the DELETE.
    EXPECT_EQ(call("GET", "/api/v1/users/profile", engineer).status, 401);
}

TEST_F(SessionTest, HealthAndFeaturesNeedNoToken)
{
    EXPECT_EQ(call("GET", "/api/v1/system/health").status, 200);
    const HttpResult features = call("GET", "/api/v1/auth/features");
    EXPECT_EQ(features.status, 200);
    EXPECT_FALSE(features.data().toObject().value(QStringLiteral("wechatLoginEnabled")).toBool());
    // A demo server on loopback tells the log-in view which account to use.
    EXPECT_EQ(features.data()
                  .toObject()
                  .value(QStringLiteral("demoAccount"))
                  .toObject()
                  .value(QStringLiteral("username"))
                  .toString(),
              QStringLiteral("demo"));
}

TEST_F(SessionTest, RegistrationIsOffUnlessEnabledAndGivesReadOnlyAccounts)
{
    const QByteArray body = json({{QStringLiteral("username"), QStringLiteral("newbie")},
                                  {QStringLiteral("password"), QStringLiteral("secret1")},
                                  {QStringLiteral("email"), QStringLiteral("n@example.com")}});
    // Without the option the same body that succeeds later is refused with 403, so the refusal is
    // not about its contents.
    EXPECT_EQ(call("POST", "/api/v1/auth/register", {}, body).status, 403);

    // Options are handed over when the server is built, so the change needs a restart.
    m_options.registrationEnabled = true;
    restartServer();
    const HttpResult registered = call("POST", "/api/v1/auth/register", {}, body);
    ASSERT_EQ(registered.status, 200) << registered.body.toStdString();
    EXPECT_EQ(
        registered.data().toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("role")).toString(),
        QStringLiteral("viewer"));
    // The same body a second time conflicts with the account just created.
    EXPECT_EQ(call("POST", "/api/v1/auth/register", {}, body).status, 409);
    // A new user name keeps the 409 for a taken one out of the way, so the 400 comes from the
    // address.
    const HttpResult badEmail = call("POST", "/api/v1/auth/register", {},
                                     json({{QStringLiteral("username"), QStringLiteral("other")},
                                           {QStringLiteral("password"), QStringLiteral("secret1")},
                                           {QStringLiteral("email"), QStringLiteral("not-an-email")}}));
    EXPECT_EQ(badEmail.status, 400);
}

TEST_F(SessionTest, QrFlowWorksOnlyWhenEnabledAndLogsInOnce)
{
    // While the option is off the route answers 404, as if it did not exist.
    EXPECT_EQ(call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}").status, 404);
    m_options.wechatMockEnabled = true;
    // The scan logs in as this account. restartServer keeps demo mode on.
    m_options.wechatMockUser = QStringLiteral("demo");
    restartServer();
    const HttpResult code = call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}");
    ASSERT_EQ(code.status, 200);
    EXPECT_TRUE(code.data().toObject().value(QStringLiteral("mock")).toBool());
    const QByteArray state = code.data().toObject().value(QStringLiteral("state")).toString().toLatin1();
    // Asking for the status while it is pending does not use up the state; the same one is
    // confirmed next.
    EXPECT_EQ(call("GET", "/api/v1/auth/wechat/status?state=" + state)
                  .data()
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("pending"));
    ASSERT_EQ(call("POST", "/api/v1/auth/wechat/mock-scan", {},
                   json({{QStringLiteral("state"), QString::fromLatin1(state)},
                         {QStringLiteral("action"), QStringLiteral("confirm")}}))
                  .status,
              200);
    // This poll both reports the confirmation and delivers the login as a cookie. It also uses up
    // the state, so the next poll gets 404 and the code can't log in twice.
    const HttpResult confirmed = call("GET", "/api/v1/auth/wechat/status?state=" + state);
    EXPECT_EQ(confirmed.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
    // The whole head is searched because header() would return only the first of several cookies.
    EXPECT_TRUE(confirmed.head.contains("xq_access_token="));
    EXPECT_TRUE(confirmed.head.contains("HttpOnly"));
    EXPECT_EQ(call("GET", "/api/v1/auth/wechat/status?state=" + state).status, 404);

    const HttpResult stale = call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}");
    // 121 * 1000 ms is 121 seconds on the test clock. A code nobody confirmed is then reported as
    // "expired", unlike a used one, which is not found.
    m_now += 121 * 1000;
    EXPECT_EQ(call("GET", "/api/v1/auth/wechat/status?state="
                              + stale.data().toObject().value(QStringLiteral("state")).toString().toLatin1())
                  .data()
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("expired"));
}

TEST_F(SessionTest, ChangingThePasswordRevokesRefreshTokens)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QString access = session.value(QStringLiteral("accessToken")).toString();
    // A wrong old password gives 400 and must leave the password as it was, since the next request
    // uses the real one.
    EXPECT_EQ(call("POST", "/api/v1/users/change-password", access,
                   json({{QStringLiteral("oldPassword"), QStringLiteral("wrong")},
                         {QStringLiteral("newPassword"), QStringLiteral("new-password-1")}}))
                  .status,
              400);
    ASSERT_EQ(call("POST", "/api/v1/users/change-password", access,
                   json({{QStringLiteral("oldPassword"), QString::fromLatin1(ADMIN_PASSWORD)},
                         {QStringLiteral("newPassword"), QStringLiteral("new-password-1")}}))
                  .status,
              200);
    // The token was issued before the change and has not been used, so it is the password change
    // that ended it.
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 401);
    // login itself expects status 200, so this proves that the new password is in force.
    EXPECT_FALSE(login(QStringLiteral("admin"), QStringLiteral("new-password-1")).isEmpty());
}

} // namespace
} // namespace velmora::server::testing
