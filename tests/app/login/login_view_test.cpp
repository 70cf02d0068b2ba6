/*
 * Drives the login view through its fields and methods, and checks the requests it sends, the
 * texts it shows and its loggedIn signal. Handlers set on the in-process server supply the
 * replies. QR polling follows the virtual clock, so a test advances the clock to cause a poll, but
 * replies still arrive through the event loop and have to be awaited with waitUntil().
 */
#include "support/client_fixture.h"

#include "app/login/login_view.h"
#include "app/login/qr_login_flow.h"
#include "api/session/auth_store.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::testing {
namespace {

class LoginViewTest : public ClientFixture
{
protected:
    // The base SetUp() has to come first, since the store and the view are built on its client.
    void SetUp() override
    {
        ClientFixture::SetUp();
        auth = std::make_unique<AuthStore>(*client);
        view = std::make_unique<LoginView>(*client, *auth, clock);
        QObject::connect(view.get(), &LoginView::loggedIn, view.get(), [this] { ++loggedIn; });
    }

    void fill(const char *user, const char *password)
    {
        view->usernameField()->setText(QString::fromUtf8(user));
        view->passwordField()->setText(QString::fromUtf8(password));
    }

    // The view is declared after the store it refers to, so it is destroyed first; both go before
    // the client in the base class.
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<LoginView> view;
    int loggedIn = 0;
};

TEST_F(LoginViewTest, formProblemsShownWithoutRequest)
{
    view->submit();
    EXPECT_EQ(view->errorText(), u"Please enter username");
    view->setRegistering(true);
    // The password and the email below pass their checks, which leaves the two-letter username as
    // the problem.
    fill("ab", "123456");
    view->emailField()->setText(QStringLiteral("a@b.io"));
    view->submit();
    EXPECT_EQ(view->errorText(), u"Username must be at least 3 characters");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LoginViewTest, wrongPasswordShowsServerMessageAtOnce)
{
    // The tags show that the server's message reaches errorText() unchanged, neither stripped nor
    // escaped.
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(401, QJsonObject{{"message", "<b>Invalid</b> username or password"}});
    });
    fill("ann", "nope");
    view->submit();
    ASSERT_TRUE(waitUntil([&] { return !view->errorText().isEmpty(); }));
    EXPECT_EQ(view->errorText(), u"<b>Invalid</b> username or password");
    // A single request means that a 401 at login leads to neither a token refresh nor a retry.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(loggedIn, 0);
    EXPECT_TRUE(view->submitButton()->isEnabled());
}

TEST_F(LoginViewTest, registrationOmitsEmptyDisplayNameAndLogsIn)
{
    server.setHandler([](const RecordedRequest &) {
        return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"accessToken", "a"},
                                                                       {"user", QJsonObject{{"role", "user"}}}}}});
    });
    view->setRegistering(true);
    fill(" ann ", "123456");
    view->emailField()->setText(QStringLiteral("ann@example.com"));
    view->submit();
    ASSERT_TRUE(waitUntil([&] { return loggedIn == 1; }));
    const QJsonObject body = server.requests().first().json().toObject();
    EXPECT_EQ(server.requests().first().path, "/api/v1/auth/register");
    // The username was typed as " ann ", so this also checks that it is trimmed before sending.
    EXPECT_EQ(body.value(u"username").toString(), u"ann");
    EXPECT_FALSE(body.contains(u"displayName"));
    EXPECT_TRUE(view->passwordField()->text().isEmpty());
}

// A stand-in for the server's mock QR mode: a fixed list of status replies.
struct QrScript
{
    QList<CannedReply> statuses;
    int polled = 0;
    // Gives the replies in order and then repeats the last one. The list must not be empty,
    // because last() needs an element.
    CannedReply next() { return polled < statuses.size() ? statuses[polled++] : statuses.last(); }
};

// Adds the status to `extra`, so fields such as `user` end up beside it inside `data`.
CannedReply statusReply(const char *status, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("status"), QString::fromLatin1(status));
    return CannedReply::json(200, QJsonObject{{"data", extra}});
}

TEST_F(LoginViewTest, qrFlowEndsInEachTerminalState)
{
    struct Case
    {
        const char *name;
        QList<CannedReply> statuses;
        QrLoginFlow::State end;
        const char *text;
        int logins;
    };
    // The last reply in each list is the one that must end the flow; those before it keep it
    // polling. A 404 means that the code has expired, while a 500 is a failure.
    const QList<Case> cases = {
        {"confirmed",
         {statusReply("pending"), statusReply("scanned"),
          statusReply("confirmed", QJsonObject{{"user", QJsonObject{{"role", "admin"}}}})},
         QrLoginFlow::State::Confirmed,
         "Login successful, redirecting...",
         1},
        {"expiredBy404",
         {statusReply("pending"), CannedReply::json(404, QJsonObject{})},
         QrLoginFlow::State::Expired,
         "QR code has expired",
         0},
        {"cancelled", {statusReply("cancelled")}, QrLoginFlow::State::Cancelled, "WeChat scan login cancelled", 0},
        {"serverError",
         {CannedReply::json(500, QJsonObject{})},
         QrLoginFlow::State::Failed,
         "Scan login failed, please try again",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QrScript script{c.statuses};
        server.setHandler([&](const RecordedRequest &r) {
            // The request for the code is answered apart from the script, so it doesn't use up a
            // status reply.
            if (r.path == "/api/v1/auth/wechat/qrcode")
                return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"state", "s1"},
                                                                               {"mock", true},
                                                                               {"wechatUrl", "javascript:alert(1)"}}}});
            return script.next();
        });
        // All cases share one view, so the counter is reset and start() must bring the flow back
        // to Pending from the state in which the last case ended.
        loggedIn = 0;
        QrLoginFlow &flow = view->qrFlow();
        flow.start();
        ASSERT_TRUE(waitUntil([&] { return flow.state() == QrLoginFlow::State::Pending; }));
        EXPECT_TRUE(flow.isMock());
        EXPECT_FALSE(flow.wechatUrl().isValid()); // only web addresses are offered
        // Each pass handles one reply: the clock moves one interval, the poll reaches the server,
        // and the flow reacts. "confirmed" takes three passes: "pending" and "scanned" each lead
        // to a new timer, and the third reply ends the flow.
        for (int i = 0; i < c.statuses.size(); ++i) {
            clock.advance(QrLoginFlow::POLL_INTERVAL_MS);
            ASSERT_TRUE(waitUntil([&] { return script.polled == i + 1; }));
            // The next timer must exist before the clock moves again; otherwise the interval would
            // pass with no poll due.
            ASSERT_TRUE(
                waitUntil([&] { return clock.hasTimerDueIn(QrLoginFlow::POLL_INTERVAL_MS) || flow.state() == c.end; }));
        }
        EXPECT_EQ(flow.state(), c.end);
        EXPECT_EQ(view->qrStatusText(), QString::fromUtf8(c.text));
        ASSERT_TRUE(waitUntil([&] { return loggedIn == c.logins; }));
        // Terminal states stop polling.
        clock.advance(QrLoginFlow::POLL_INTERVAL_MS * 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.polled, c.statuses.size());
    }
}

TEST_F(LoginViewTest, stoppingTheQrTabStopsPolling)
{
    int polls = 0;
    server.setHandler([&](const RecordedRequest &r) {
        if (r.path == "/api/v1/auth/wechat/qrcode")
            return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"state", "s1"}}}});
        ++polls;
        return statusReply("pending");
    });
    view->qrFlow().start();
    ASSERT_TRUE(waitUntil([&] { return view->qrFlow().state() == QrLoginFlow::State::Pending; }));
    // The first poll is due one interval after the code arrives, so stopping now must leave the
    // count at 0 however far the clock moves.
    view->qrFlow().stop();
    clock.advance(QrLoginFlow::POLL_INTERVAL_MS * 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(polls, 0);
}

TEST_F(LoginViewTest, qrTabOfferedOnlyWhenServerEnablesIt)
{
    for (bool enabled : {false, true}) {
        server.setHandler([&](const RecordedRequest &) {
            return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"wechatLoginEnabled", enabled}}}});
        });
        // Each pass opens a new view, so that it asks the server under the handler just set.
        LoginView fresh(*client, *auth, clock);
        fresh.show();
        // The tab is unavailable before any reply comes, so the disabled case also waits for a
        // request to reach the server; otherwise it would pass at once.
        ASSERT_TRUE(waitUntil([&] { return fresh.qrTabAvailable() == enabled && !server.requests().isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(fresh.qrTabAvailable(), enabled);
    }
}

TEST_F(LoginViewTest, demoServerAccountIsNamedAndPrefilled)
{
    struct Case
    {
        QJsonObject account;
        bool shown;
    };
    // The hint needs both a username and a password. If either is missing, it stays hidden and the
    // username field stays empty.
    const Case cases[] = {
        {QJsonObject{{"username", "demo"}, {"password", "plant-42"}}, true},
        {QJsonObject{{"username", "demo"}}, false},
        {QJsonObject{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "account keys: " << qPrintable(c.account.keys().join(u',')));
        server.setHandler([&](const RecordedRequest &) {
            return CannedReply::json(200, QJsonObject{{"data", QJsonObject{{"demoAccount", c.account}}}});
        });
        LoginView fresh(*client, *auth, clock);
        // Found by its object name, so the view must keep that name and create the label even when
        // there is nothing to show.
        auto *hint = fresh.findChild<QLabel *>(QStringLiteral("demoHint"));
        ASSERT_NE(hint, nullptr);
        // In Qt a child is visible only if its parents are shown, so the hint can't be checked
        // until the view is shown.
        fresh.show();
        ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty() && (!c.shown || hint->isVisible()); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(hint->isVisible(), c.shown);
        EXPECT_EQ(fresh.usernameField()->text(), c.shown ? QStringLiteral("demo") : QString());
        if (c.shown)
            EXPECT_TRUE(hint->text().contains(QLatin1String("plant-42")));
    }
}

} // namespace
} // namespace velmora::testing
