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
    HttpResult refresh(const QString &refreshToken)
    {
        return call("POST", "/api/v1/auth/refresh", {}, json({{QStringLiteral("refreshToken"), refreshToken}}));
    }
};

TEST_F(SessionTest, LoginReturnsTokensAndTheProfileWithRolePermissions)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    EXPECT_FALSE(session.value(QStringLiteral("accessToken")).toString().isEmpty());
    EXPECT_FALSE(session.value(QStringLiteral("refreshToken")).toString().isEmpty());
    const QJsonObject user = session.value(QStringLiteral("user")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(user.value(QStringLiteral("roleEntity")).toObject().value(QStringLiteral("permissions")).toArray(),
              QJsonArray{QStringLiteral("*:*")});

    const HttpResult profile = call("GET", "/api/v1/users/profile",
                                    session.value(QStringLiteral("accessToken")).toString());
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(profile.data().toObject().value(QStringLiteral("username")).toString(), QStringLiteral("admin"));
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

TEST_F(SessionTest, RepeatedFailuresLockTheAccountForAMinute)
{
    const QByteArray wrong = json(
        {{QStringLiteral("username"), QStringLiteral("admin")}, {QStringLiteral("password"), QStringLiteral("nope")}});
    for (int i = 0; i < SessionService::MAX_FAILED_LOGINS; ++i)
        call("POST", "/api/v1/auth/login", {}, wrong);
    const QByteArray right = json({{QStringLiteral("username"), QStringLiteral("admin")},
                                   {QStringLiteral("password"), QString::fromLatin1(ADMIN_PASSWORD)}});
    EXPECT_EQ(call("POST", "/api/v1/auth/login", {}, right).status, 429);
    m_now += SessionService::LOCKOUT_MS;
    EXPECT_EQ(call("POST", "/api/v1/auth/login", {}, right).status, 200);
}

TEST_F(SessionTest, RefreshIssuesANewPairAndLogoutEndsTheWholeChain)
{
    const QJsonObject first = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const HttpResult rotated = refresh(first.value(QStringLiteral("refreshToken")).toString());
    ASSERT_EQ(rotated.status, 200);
    const QString second = rotated.data().toObject().value(QStringLiteral("refreshToken")).toString();
    EXPECT_NE(second, first.value(QStringLiteral("refreshToken")).toString());
    EXPECT_EQ(call("GET", "/api/v1/users/profile",
                   rotated.data().toObject().value(QStringLiteral("accessToken")).toString())
                  .status,
              200);

    EXPECT_EQ(call("POST", "/api/v1/auth/logout", {}, json({{QStringLiteral("refreshToken"), second}})).status, 200);
    EXPECT_EQ(refresh(second).status, 401);
    EXPECT_EQ(refresh(first.value(QStringLiteral("refreshToken")).toString()).status, 401);
}

TEST_F(SessionTest, AnOlderTokenOfALiveChainStillRefreshes)
{
    // Two windows share the stored token but rotate on their own.
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QString original = session.value(QStringLiteral("refreshToken")).toString();
    ASSERT_EQ(refresh(original).status, 200);
    EXPECT_EQ(refresh(original).status, 200);
}

TEST_F(SessionTest, TokensExpire)
{
    const QJsonObject session = login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD));
    const QString access = session.value(QStringLiteral("accessToken")).toString();
    m_now += TokenSigner::DEFAULT_TTL_MS;
    const HttpResult expired = call("GET", "/api/v1/users/profile", access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_TRUE(expired.json().value(QStringLiteral("message")).toString().contains(QStringLiteral("expired")));
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 200);
    m_now += SessionService::REFRESH_TTL_MS;
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 401);
}

TEST_F(SessionTest, ForgedOrMalformedTokensAreRefused)
{
    const QString access = adminToken();
    QString tampered = access;
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == QLatin1Char('A') ? QLatin1Char('B')
                                                                                      : QLatin1Char('A');
    const QStringList payload = access.split(QLatin1Char('.'));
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
    const HttpResult users = call("GET", "/api/v1/users?keyword=eve", adminToken());
    const QJsonValue id = users.data().toArray().first().toObject().value(QStringLiteral("id"));
    ASSERT_EQ(call("DELETE", "/api/v1/users/" + QByteArray::number(id.toInteger()), adminToken()).status, 200);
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
    EXPECT_EQ(call("POST", "/api/v1/auth/register", {}, body).status, 403);

    m_options.registrationEnabled = true;
    restartServer();
    const HttpResult registered = call("POST", "/api/v1/auth/register", {}, body);
    ASSERT_EQ(registered.status, 200) << registered.body.toStdString();
    EXPECT_EQ(
        registered.data().toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("role")).toString(),
        QStringLiteral("viewer"));
    EXPECT_EQ(call("POST", "/api/v1/auth/register", {}, body).status, 409);
    const HttpResult badEmail = call("POST", "/api/v1/auth/register", {},
                                     json({{QStringLiteral("username"), QStringLiteral("other")},
                                           {QStringLiteral("password"), QStringLiteral("secret1")},
                                           {QStringLiteral("email"), QStringLiteral("not-an-email")}}));
    EXPECT_EQ(badEmail.status, 400);
}

TEST_F(SessionTest, QrFlowWorksOnlyWhenEnabledAndLogsInOnce)
{
    EXPECT_EQ(call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}").status, 404);
    m_options.wechatMockEnabled = true;
    m_options.wechatMockUser = QStringLiteral("demo");
    restartServer();
    const HttpResult code = call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}");
    ASSERT_EQ(code.status, 200);
    EXPECT_TRUE(code.data().toObject().value(QStringLiteral("mock")).toBool());
    const QByteArray state = code.data().toObject().value(QStringLiteral("state")).toString().toLatin1();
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
    const HttpResult confirmed = call("GET", "/api/v1/auth/wechat/status?state=" + state);
    EXPECT_EQ(confirmed.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
    EXPECT_TRUE(confirmed.head.contains("xq_access_token="));
    EXPECT_TRUE(confirmed.head.contains("HttpOnly"));
    EXPECT_EQ(call("GET", "/api/v1/auth/wechat/status?state=" + state).status, 404);

    const HttpResult stale = call("POST", "/api/v1/auth/wechat/qrcode", {}, "{}");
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
    EXPECT_EQ(refresh(session.value(QStringLiteral("refreshToken")).toString()).status, 401);
    EXPECT_FALSE(login(QStringLiteral("admin"), QStringLiteral("new-password-1")).isEmpty());
}

} // namespace
} // namespace velmora::server::testing
