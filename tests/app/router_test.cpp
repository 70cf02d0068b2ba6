/*
 * Drives a Router over the Full route table with guards and a plugin loader whose answers the test
 * controls. A navigation first resolves the route's own redirects, then puts the result to the
 * guard, which answers through a callback at once or later; the answer commits the route, drops it
 * or sends it elsewhere. In the preload tests the guard holds the first editor or preview
 * navigation until the loader reports back, and marks the shared PluginReadiness ready.
 */
#include "app/plugin_preload_guard.h"
#include "app/plugin_readiness.h"
#include "app/router.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A guard that holds every decision until the test releases it.
class HeldGuard : public NavigationGuard
{
public:
    // In order of the calls, each with the full path asked about and the callback that decides it.
    std::vector<std::pair<QString, GuardCallback>> held;
    void check(const RouteMatch &to, GuardCallback done) override { held.emplace_back(to.fullPath(), std::move(done)); }
};

// Answers inside check with the same target every time, even when asked about that target itself.
class RedirectingGuard : public NavigationGuard
{
public:
    QString target;
    void check(const RouteMatch &, GuardCallback done) override { done(GuardDecision::redirect(target)); }
};

class FakePluginLoader : public DirectoryPluginLoader
{
public:
    std::vector<QStringList> calls;
    // Empty until the first load request, and calling an empty std::function throws, so a test
    // checks calls before using it.
    std::function<void(Status)> pending;
    void registerDirectoryPlugins(const QStringList &categories, std::function<void(Status)> done) override
    {
        calls.push_back(categories);
        pending = std::move(done);
    }
};

// Full mode, because the tests below need editor, preview and console paths in one table.
std::shared_ptr<RouteTable> fullTable()
{
    return std::make_shared<RouteTable>(ProductMode::Full);
}

TEST(RouterTest, NewerNavigationSupersedesPendingOne)
{
    Router router(fullTable());
    HeldGuard guard;
    router.addGuard(&guard);
    QStringList committed;
    QObject::connect(&router, &Router::navigated, &router,
                     [&](const RouteMatch &m) { committed.append(m.fullPath()); });

    router.navigate(QStringLiteral("/preview?pageId=1"));
    router.navigate(QStringLiteral("/preview?pageId=2"));
    // The second navigation was put to the guard without waiting for an answer to the first.
    ASSERT_EQ(guard.held.size(), 2u);
    // Answered in reverse order: pageId=2 commits here, and the later proceed for pageId=1 must be
    // ignored. If it were accepted, committed would hold two paths and the router would end on the
    // older page.
    guard.held[1].second(GuardDecision::proceed());
    guard.held[0].second(GuardDecision::proceed()); // late answer for the old navigation
    EXPECT_EQ(committed, QStringList{QStringLiteral("/preview?pageId=2")});
    EXPECT_FALSE(router.isNavigating());
}

TEST(RouterTest, AbortKeepsCurrentRoute)
{
    Router router(fullTable());
    HeldGuard guard;
    router.addGuard(&guard);
    router.navigate(QStringLiteral("/login"));
    guard.held[0].second(GuardDecision::proceed());
    router.navigate(QStringLiteral("/preview"));
    // Entry 0 belongs to /login, so entry 1 is the decision for /preview.
    guard.held[1].second(GuardDecision::abort());
    EXPECT_EQ(router.currentRoute().fullPath(), QStringLiteral("/login"));
    EXPECT_FALSE(router.isNavigating());
}

TEST(RouterTest, RedirectCircleFailsInsteadOfHanging)
{
    Router router(fullTable());
    RedirectingGuard guard;
    // The guard sends /login to /preview and then /preview to /preview, so the navigation can
    // never settle. The router has to give up and emit navigationFailed with a reason.
    guard.target = QStringLiteral("/preview");
    router.addGuard(&guard);
    QString failure;
    QObject::connect(&router, &Router::navigationFailed, &router,
                     [&](const QString &, const QString &reason) { failure = reason; });
    router.navigate(QStringLiteral("/login"));
    EXPECT_FALSE(router.hasRoute());
    EXPECT_FALSE(failure.isEmpty());
}

TEST(RouterTest, GuardIsCalledAfterRouteRedirects)
{
    Router router(fullTable());
    HeldGuard guard;
    router.addGuard(&guard);
    // An unknown path hits the catch-all record, which redirects to /login. The guard is asked
    // once, about the final target, and never sees /nowhere.
    router.navigate(QStringLiteral("/nowhere"));
    ASSERT_EQ(guard.held.size(), 1u);
    EXPECT_EQ(guard.held[0].first, QStringLiteral("/login"));
}

TEST(PluginPreloadGuardTest, LoadsOnceBeforeFirstEditorOrPreview)
{
    struct Case
    {
        const char *first;
        bool preloads;
    };
    const Case cases[] = {{"/editor/5", true}, {"/preview?pageId=1", true}, {"/system", false}, {"/login", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        FakePluginLoader loader;
        PluginReadiness readiness;
        // The guard gets plain pointers, so the loader and the readiness are declared before it
        // and outlive it.
        PluginPreloadGuard guard(&loader, &readiness, pluginPreloadCategories());
        Router router(fullTable());
        router.addGuard(&guard);

        router.navigate(QString::fromLatin1(c.first));
        // Other routes commit within navigate itself and start no load.
        if (!c.preloads) {
            EXPECT_TRUE(loader.calls.empty());
            EXPECT_TRUE(router.hasRoute());
            continue;
        }
        // The navigation waits for the categories, in their order.
        ASSERT_EQ(loader.calls.size(), 1u);
        EXPECT_EQ(loader.calls[0], (QStringList{QStringLiteral("electric"), QStringLiteral("mines"),
                                                QStringLiteral("svg"), QStringLiteral("instrument")}));
        EXPECT_FALSE(router.hasRoute());
        EXPECT_FALSE(readiness.isReady());
        // Reporting the result resumes the held navigation inside this call.
        loader.pending(Status::failure(QStringLiteral("server down")));
        EXPECT_TRUE(router.hasRoute());
        EXPECT_TRUE(readiness.isReady()); // a failed load never blocks the preview

        router.navigate(QStringLiteral("/editor/6"));
        // Still one call: once ready, the guard lets /editor/6 through directly.
        EXPECT_EQ(loader.calls.size(), 1u);
        EXPECT_EQ(router.currentRoute().path, QStringLiteral("/editor/6"));
    }
}

TEST(PluginPreloadGuardTest, NoCategoriesMeansReadyAtOnce)
{
    PluginReadiness readiness;
    FakePluginLoader loader;
    // Only separators, so the category list comes out empty and there is nothing to wait for.
    PluginPreloadGuard guard(&loader, &readiness, pluginPreloadCategories(QStringLiteral(",,")));
    Router router(fullTable());
    router.addGuard(&guard);
    int called = 0;
    QObject context;
    // Registered before the navigation; whichever step makes the plugins ready, the callback has
    // to run exactly once.
    readiness.whenReady(&context, [&] { ++called; });
    router.navigate(QStringLiteral("/editor"));
    EXPECT_TRUE(loader.calls.empty());
    EXPECT_TRUE(readiness.isReady());
    EXPECT_EQ(called, 1);
}

TEST(DocumentTitleTest, ConsoleAndEditorTitles)
{
    // /system and the paths below it share the console title; other paths, /login included, get
    // the editor title.
    EXPECT_EQ(documentTitleFor(QStringLiteral("/system")), QStringLiteral("XQ-DATA"));
    EXPECT_EQ(documentTitleFor(QStringLiteral("/system/users")), QStringLiteral("XQ-DATA"));
    EXPECT_EQ(documentTitleFor(QStringLiteral("/editor/1")), QStringLiteral("XQ-SCADA Editor"));
    EXPECT_EQ(documentTitleFor(QStringLiteral("/login")), QStringLiteral("XQ-SCADA Editor"));
}

} // namespace
