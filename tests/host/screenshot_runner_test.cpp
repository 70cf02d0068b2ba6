/*
 * Checks when a ScreenshotRunner takes its picture and which exit code it reports. The fixture's
 * open() installs a fake sign-in state, shows a window at a route and starts a runner on it. The
 * tests then play the part of the timers by calling quietPeriodElapsed and deadlineReached, so
 * nothing waits on real time. The exit code arrives through the finished signal: 0 for a written
 * picture, 1 for a failure.
 */
#include "../app/fake_auth_state.h"
#include "app/application_root.h"
#include "app/route_table.h"
#include "app/router.h"
#include "app/window_context.h"
#include "app/window_services.h"
#include "core/storage/local_store.h"
#include "host/editor_main_window.h"
#include "api/endpoint/network_activity.h"
#include "host/screenshot_runner.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeAuthState;

namespace {

class ScreenshotRunnerTest : public ::testing::Test
{
public:
    ScreenshotRunnerTest() : store(dir.filePath(QStringLiteral("s.sqlite"))) {}
    ~ScreenshotRunnerTest() override
    {
        // WindowServices is shared by the whole process and the callback holds this fixture, so it
        // must be removed before the fixture goes.
        WindowServices::instance().createAuthState = nullptr;
        // Environment variables last beyond a test, and a leftover user name would make a later
        // run try to sign in.
        qunsetenv("VELMORA_USER");
        qunsetenv("VELMORA_PASSWORD");
        delete window;
    }

    // Opens a window at `route` and a runner for it; the window's deferred start runs.
    void open(const QString &route, const QString &file)
    {
        // Installed before the context is built, so that it is in place whenever the context asks
        // for its state.
        WindowServices::instance().createAuthState = [this](WindowContext &c) -> AuthState * {
            auth = new FakeAuthState;
            // The context owns the fake, so auth is valid only as long as the current window's
            // context; the next open() replaces it.
            auth->setParent(&c);
            auth->restoreFails = true;
            auth->afterRestore = {true, true, QStringLiteral("admin"), {QStringLiteral("*:*")}};
            // Copied when the fake is made, so a test has to set loginFails before it calls
            // open().
            auth->loginFails = loginFails;
            return auth;
        };
        auto context = std::make_unique<WindowContext>(QStringLiteral("main"), &store, nullptr,
                                                       std::make_shared<RouteTable>(ProductMode::Full));
        window = new EditorMainWindow(std::move(context), QStringLiteral("en-US"));
        // The fixture deletes the window itself, so closing it must not.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1100, 800);
        window->show();
        window->start(route);
        runner = std::make_unique<ScreenshotRunner>(window, route, file, network);
        // Connected before start(), so a runner that gives up at once is still noticed.
        QObject::connect(runner.get(), &ScreenshotRunner::finished, runner.get(),
                         [this](int code) { exitCode = code; });
        runner->start();
        QCoreApplication::processEvents();
    }
    QString currentPath() const { return window->context().router()->currentRoute().path; }

    // Declared before the store, whose constructor needs a path in this folder.
    QTemporaryDir dir;
    LocalStore store;
    NetworkActivity network;
    FakeAuthState *auth = nullptr;
    bool loginFails = false;
    EditorMainWindow *window = nullptr;
    std::unique_ptr<ScreenshotRunner> runner;
    // Empty until the runner finishes, which tells "still waiting" apart from exit code 0.
    std::optional<int> exitCode;
};

TEST_F(ScreenshotRunnerTest, CapturesOnceTheNetworkIsQuiet)
{
    const QString file = dir.filePath(QStringLiteral("login.png"));
    // The request begins before the runner starts, so the first quiet period ends with the network
    // still busy.
    network.begin();
    open(QStringLiteral("/login"), file);
    ASSERT_TRUE(runner->isWaitingForQuiet());

    runner->quietPeriodElapsed(); // a request is still in flight
    EXPECT_FALSE(exitCode.has_value());
    network.end();
    runner->quietPeriodElapsed();
    ASSERT_EQ(exitCode, 0);
    const QImage image(file);
    EXPECT_EQ(image.size(), window->size());
}

TEST_F(ScreenshotRunnerTest, SignsInWhenTheRouteNeedsASession)
{
    struct Case
    {
        const char *description;
        bool credentials;
        bool loginFails;
        int exitCode;
        const char *finalPath;
    };
    const Case cases[] = {
        {"no credentials", false, false, 1, "/login"},
        {"refused", true, true, 1, "/login"},
        {"signed in", true, false, 0, "/system/users"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        // Clears the previous case's result; otherwise a runner that never finished could pass
        // with the old code.
        exitCode.reset();
        // open() overwrites the pointer, so the previous window has to go first. In the first case
        // it is still null, which delete accepts.
        delete window;
        if (c.credentials) {
            qputenv("VELMORA_USER", "admin");
            qputenv("VELMORA_PASSWORD", "secret");
        } else {
            qunsetenv("VELMORA_USER");
            qunsetenv("VELMORA_PASSWORD");
        }
        loginFails = c.loginFails;
        open(QStringLiteral("/system/users"), dir.filePath(QStringLiteral("users.png")));
        // A runner that has already given up is not waiting, and its exit code is checked as it
        // stands.
        if (runner->isWaitingForQuiet())
            runner->quietPeriodElapsed();
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(currentPath().toStdString(), std::string(c.finalPath));
        if (c.credentials) {
            // Reads the fake made by the latest open(); the refused case must have tried the user
            // name as well.
            EXPECT_EQ(auth->lastLoginUser, QStringLiteral("admin"));
        }
    }
}

TEST_F(ScreenshotRunnerTest, DeadlineCapturesAnyway)
{
    const QString file = dir.filePath(QStringLiteral("late.png"));
    network.begin(); // never answers
    open(QStringLiteral("/login"), file);
    // With the request still open, a quiet period is not enough to take the picture.
    runner->quietPeriodElapsed();
    EXPECT_FALSE(exitCode.has_value());
    runner->deadlineReached();
    // Reaching the deadline counts as success: a picture of an unfinished page is preferred to
    // none.
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QImage(file).isNull());
}

TEST_F(ScreenshotRunnerTest, UnwritableFileFails)
{
    // The folders in this path do not exist, so the picture cannot be written even though the page
    // itself is ready.
    open(QStringLiteral("/login"), dir.filePath(QStringLiteral("missing/folder/x.png")));
    runner->quietPeriodElapsed();
    EXPECT_EQ(exitCode, 1);
}

} // namespace
