/*
 * Checks where the access guard sends navigations, by running it on a real router against a fake
 * session and a fake menu. A test sets the session, navigates and compares the route on which the
 * router ends, so redirects are part of the result. The fakes call back at once unless a test sets
 * restoreDeferred, which is why the final route can be read right after navigate().
 */
#include "app/access_guard.h"
#include "app/router.h"
#include "fake_auth_state.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeAuthState;
using velmora::testing::FakeMenuState;
using Session = FakeAuthState::Session;

namespace {

QStringList list(std::initializer_list<const char *> codes)
{
    QStringList out;
    for (const char *c : codes)
        out.append(QString::fromLatin1(c));
    return out;
}

// Joins a router and a guard to fresh fakes, so that no session, menu or counter carries over
// between cases.
struct GuardedRouter
{
    explicit GuardedRouter(ProductMode mode = ProductMode::Full) :
        router(std::make_shared<RouteTable>(mode)),
        guard(&auth, &menu)
    {
        router.addGuard(&guard);
    }
    QString go(const QString &path)
    {
        router.navigate(path);
        return router.hasRoute() ? router.currentRoute().fullPath() : QStringLiteral("<none>");
    }

    // The fakes come before the guard because it is built with pointers to them; they are also
    // destroyed after it.
    FakeAuthState auth;
    FakeMenuState menu;
    Router router;
    AccessGuard guard;
};

const Session LOGGED_OUT{};
Session loggedIn(QStringList permissions, QString role = QStringLiteral("user"))
{
    // The two flags are `authenticated` and `profile`, in the order of Session's fields.
    return {true, true, std::move(role), std::move(permissions)};
}

TEST(AccessGuardTest, SendsEachNavigationWhereItBelongs)
{
    // `now` is the session at the start, and `afterRestore` replaces it if a restore is made and
    // succeeds. In "restore that succeeds" the session starts logged out, the fake swaps in
    // deviceViewer, and its device:view permission opens /system/devices.
    struct Case
    {
        const char *description;
        Session now;
        Session afterRestore;
        bool restoreFails;
        const char *path;
        const char *landsOn;
    };
    const Session deviceViewer = loggedIn(list({"device:view"}));
    const Session projectViewer = loggedIn(list({"project:view"}));
    const Session tokenWithoutProfile{true, false, QString(), {}};
    // A missing login ends at /login, while a missing permission ends at /system. The upper-case
    // and trailing-slash spellings of /system/users must be refused like the plain one, or the
    // spelling would decide who gets in.
    const Case cases[] = {
        {"root while logged out", LOGGED_OUT, LOGGED_OUT, false, "/", "/login"},
        {"editor while logged out", LOGGED_OUT, LOGGED_OUT, false, "/editor/5", "/login"},
        {"console while logged out", LOGGED_OUT, LOGGED_OUT, false, "/system/users", "/login"},
        {"unknown path while logged out", LOGGED_OUT, LOGGED_OUT, false, "/foo", "/login"},
        {"preview needs no login", LOGGED_OUT, LOGGED_OUT, false, "/preview?pageId=3", "/preview?pageId=3"},
        {"login while logged out", LOGGED_OUT, LOGGED_OUT, false, "/login", "/login"},
        {"restore that fails", LOGGED_OUT, deviceViewer, true, "/system", "/login"},
        {"restore that succeeds", LOGGED_OUT, deviceViewer, false, "/system/devices", "/system/devices"},
        {"login while logged in", deviceViewer, deviceViewer, false, "/login", "/system"},
        {"root while logged in", deviceViewer, deviceViewer, false, "/", "/system"},
        {"unknown path while logged in", deviceViewer, deviceViewer, false, "/foo", "/system"},
        {"device viewer opens users", deviceViewer, deviceViewer, false, "/system/users", "/system"},
        {"device viewer, upper-case path", deviceViewer, deviceViewer, false, "/system/USERS", "/system"},
        {"device viewer, trailing slash", deviceViewer, deviceViewer, false, "/system/users/", "/system"},
        {"alarm statistics needs nothing", deviceViewer, deviceViewer, false, "/system/alarm-statistics",
         "/system/alarm-statistics"},
        {"project manage without project:view", deviceViewer, deviceViewer, false, "/system/projects/7/manage",
         "/system"},
        {"project manage with project:view", projectViewer, projectViewer, false, "/system/projects/7/manage",
         "/system/projects/7/manage"},
        {"page templates redirect", deviceViewer, deviceViewer, false, "/system/page-templates",
         "/system/page-templates/canvas"},
        // Fail closed: a token whose profile can't be loaded gets no console rights.
        {"restored session without profile", tokenWithoutProfile, tokenWithoutProfile, false, "/system/users",
         "/system"},
        {"restored session without profile, free route", tokenWithoutProfile, tokenWithoutProfile, false,
         "/system/knowledge", "/system/knowledge"},
        {"profile restore logs out", tokenWithoutProfile, LOGGED_OUT, false, "/editor/5", "/login"},
        {"profile restore fails", tokenWithoutProfile, tokenWithoutProfile, true, "/system", "/login"},
        {"failed restore keeps the login view", tokenWithoutProfile, tokenWithoutProfile, true, "/login", "/login"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        // The fake remembers that a restore was tried, so a router shared between cases would
        // carry that into the next one.
        GuardedRouter r;
        r.auth.now = c.now;
        r.auth.afterRestore = c.afterRestore;
        r.auth.restoreFails = c.restoreFails;
        EXPECT_EQ(r.go(QString::fromLatin1(c.path)), QString::fromLatin1(c.landsOn));
    }
}

// Walks the real route table, so a console route added later is checked without a change here.
// Redirecting routes are skipped because they don't end on their own path.
TEST(AccessGuardTest, AllPermissionReachesEveryConsoleRoute)
{
    GuardedRouter r;
    r.auth.now = loggedIn(list({"*:*"}), QStringLiteral("admin"));
    for (const RouteRecord &route : r.router.table().routes()) {
        if (route.layout != QLatin1String("system") || !route.redirect.isEmpty())
            continue;
        // Placeholders become sample values, since the path navigated to must equal the path
        // reached. A route with a new placeholder name needs its own replacement here.
        QString path = route.path;
        path.replace(QLatin1String(":projectId"), QLatin1String("7"))
            .replace(QLatin1String(":pageName"), QLatin1String("P1"))
            .replace(QLatin1String(":deviceId"), QLatin1String("d1"))
            .replace(QLatin1String(":protocol"), QLatin1String("modbus"));
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(r.go(path), path);
    }
}

// The restore succeeds but leaves the default afterRestore, which is logged out, so the second
// navigation again finds no session. It must not ask a second time.
TEST(AccessGuardTest, RestoresAtMostOnceWhileLoggedOut)
{
    GuardedRouter r;
    r.go(QStringLiteral("/editor/1"));
    r.go(QStringLiteral("/system"));
    EXPECT_EQ(r.auth.restoreCalls, 1);
}

// A failed menu load neither grants nor blocks anything: device:view still opens /system/devices,
// and /system/users is still refused for lack of permission.
TEST(AccessGuardTest, MenuLoadsBeforeConsoleCheckAndFailureDoesNotBlock)
{
    struct Case
    {
        bool loadFails;
        const char *path;
        const char *landsOn;
    };
    const Case cases[] = {{false, "/system/devices", "/system/devices"},
                          {true, "/system/devices", "/system/devices"},
                          {true, "/system/users", "/system"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        GuardedRouter r;
        r.auth.now = loggedIn(list({"device:view"}));
        r.menu.loadFails = c.loadFails;
        EXPECT_EQ(r.go(QString::fromLatin1(c.path)), QString::fromLatin1(c.landsOn));
        EXPECT_GE(r.menu.loadCalls, 1);
        // Going to the editor first makes the next /system a new entry into the console. The count
        // is taken after that step, so loads caused by the first navigation or its redirect don't
        // disturb the comparison.
        r.go(QStringLiteral("/editor/1"));
        const int before = r.menu.loadCalls;
        r.go(QStringLiteral("/system"));
        // A failed load is tried again on the next console navigation; a loaded menu is not.
        EXPECT_EQ(r.menu.loadCalls, c.loadFails ? before + 1 : before);
    }
}

TEST(AccessGuardTest, LateRestoreAfterWindowClosedIsHarmless)
{
    FakeAuthState auth;
    FakeMenuState menu;
    auth.restoreDeferred = true;
    auth.afterRestore = loggedIn(list({"*:*"}));
    auto router = std::make_unique<Router>(std::make_shared<RouteTable>(ProductMode::Full));
    auto guard = std::make_unique<AccessGuard>(&auth, &menu);
    router->addGuard(guard.get());
    router->navigate(QStringLiteral("/system/users"));
    // One waiting callback proves that the navigation is held up by the restore, so settling it
    // later does reach the late path.
    ASSERT_EQ(auth.pendingRestores.size(), 1u);
    router.reset();
    guard.reset();
    auth.settleRestore(); // must not touch the destroyed guard or router
    // The restored session has all rights, so a callback that carried on would have gone on to
    // load the menu.
    EXPECT_EQ(menu.loadCalls, 0);
}

// The restore grants all rights, so /system/users would open if the older navigation were resumed.
// The second check shows that the newer navigation has replaced it for good.
TEST(AccessGuardTest, NavigationDuringRestoreWins)
{
    GuardedRouter r;
    r.auth.restoreDeferred = true;
    r.auth.afterRestore = loggedIn(list({"*:*"}));
    r.router.navigate(QStringLiteral("/system/users"));
    r.router.navigate(QStringLiteral("/preview?pageId=1")); // needs no session: commits at once
    EXPECT_EQ(r.router.currentRoute().fullPath(), QStringLiteral("/preview?pageId=1"));
    r.auth.settleRestore();
    EXPECT_EQ(r.router.currentRoute().fullPath(), QStringLiteral("/preview?pageId=1"));
}

// A logged-in user without a single permission still reaches the editor, query included, and the
// menu isn't loaded on the way.
TEST(AccessGuardTest, EditorRoutesOutsideTheConsoleSkipPermissionCheck)
{
    GuardedRouter r;
    r.auth.now = loggedIn({});
    EXPECT_EQ(r.go(QStringLiteral("/editor/5?x=1")), QStringLiteral("/editor/5?x=1"));
    EXPECT_EQ(r.menu.loadCalls, 0);
}

} // namespace
