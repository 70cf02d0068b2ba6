/*
 * Checks how a window starts: the language of the boot screen, the text of a startup error, and
 * how the application root mounts views, layouts and services. Several tests go through
 * ViewRegistry and WindowServices, which are shared by the whole process, so they register what
 * they need before starting the root, and the fixture clears up afterwards. Results are read
 * directly after start() or navigate() returns.
 */
#include "app/app_text.h"
#include "app/application_root.h"
#include "app/boot_language.h"
#include "app/boot_screen.h"
#include "app/placeholder_view.h"
#include "app/router.h"
#include "app/router_view.h"
#include "app/startup_error_panel.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "app/window_services.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "fake_auth_state.h"
#include "qt_printers.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The sources are tried in order: the language in the stored editor config, the i18n key, then the
// system language. One that is missing, broken or unsupported is passed over: "fr-FR" in the
// config with "en-US" under i18n gives "en-US". At the end, "en_GB" counts as English, while
// "de_DE" or an empty string gives "zh-CN".
TEST(BootLanguageTest, StoredChoiceThenI18nThenSystem)
{
    struct Case
    {
        const char *description;
        std::optional<QString> config;
        std::optional<QString> i18n;
        const char *system;
        const char *expected;
    };
    const Case cases[] = {
        {"config language", QStringLiteral(R"({"ui":{"language":"en-US"}})"), QStringLiteral("zh-CN"), "zh_CN",
         "en-US"},
        {"config language without text falls to i18n", QStringLiteral(R"({"ui":{"language":"fr-FR"}})"),
         QStringLiteral("en-US"), "zh_CN", "en-US"},
        {"broken config falls to i18n", QStringLiteral("{not json"), QStringLiteral("en-US"), "zh_CN", "en-US"},
        {"unknown i18n falls to system", std::nullopt, QStringLiteral("de"), "en_GB", "en-US"},
        {"system English any case", std::nullopt, std::nullopt, "EN_us", "en-US"},
        {"system other", std::nullopt, std::nullopt, "de_DE", "zh-CN"},
        {"no system language", std::nullopt, std::nullopt, "", "zh-CN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        // A new folder and store for each case, because a key left by one case would hide the
        // absence that the next one tests.
        QTemporaryDir dir;
        LocalStore store(dir.filePath(QStringLiteral("s.sqlite")));
        if (c.config)
            store.setItem(QString::fromLatin1(storage_keys::EDITOR_CONFIG), *c.config);
        if (c.i18n)
            store.setItem(QString::fromLatin1(storage_keys::I18N), *c.i18n);
        EXPECT_EQ(bootLanguage(&store, QString::fromLatin1(c.system)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(BootScreen(QStringLiteral("en-US")).loadingText(), QStringLiteral("Loading"));
    // An unsupported language shows the same text as zh-CN.
    EXPECT_EQ(BootScreen(QStringLiteral("xx")).loadingText(), bootLoadingText(QStringLiteral("zh-CN")));
}

TEST(StartupErrorTest, SourceAndPanelText)
{
    StartupError plain;
    plain.message = QStringLiteral("boom");
    plain.file = QStringLiteral("main.js");
    plain.line = 12;
    // No column was set, so it appears as "?".
    EXPECT_EQ(plain.source(), QStringLiteral("main.js:12:?"));
    plain.stack = QStringLiteral("at main");
    EXPECT_EQ(StartupErrorPanel(plain).displayedText(), QStringLiteral("boom\nmain.js:12:?\nat main"));

    // A rejection has no source position, so its panel goes straight from the heading to the
    // reason.
    const StartupError rejection = StartupError::unhandledRejection(QStringLiteral("store failed"));
    EXPECT_EQ(StartupErrorPanel(rejection).displayedText(),
              QStringLiteral("Unhandled Promise Rejection\nstore failed"));
}

// One window's context and root with a private store and registry state.
class WindowFixture : public ::testing::Test
{
public:
    WindowFixture() :
        store(dir.filePath(QStringLiteral("s.sqlite"))),
        context(QStringLiteral("main"), &store, nullptr, std::make_shared<RouteTable>(ProductMode::Full))
    {
    }
    ~WindowFixture() override
    {
        // Both registries outlive the test, so anything left in them would reach the next one.
        // createAuthState isn't reset here: a test that sets it must set it back to nullptr
        // itself.
        ViewRegistry::instance().clear();
        WindowServices::instance().startupSteps.clear();
    }

    // The order matters: the store's file lies in the folder and the context points to the store,
    // so each is built before, and destroyed after, what depends on it.
    QTemporaryDir dir;
    LocalStore store;
    WindowContext context;
};

TEST_F(WindowFixture, UnregisteredRoutesShowTitledPlaceholder)
{
    // No view is registered for the login route, so the root has to fall back to a placeholder.
    ApplicationRoot root(context, QStringLiteral("en-US"));
    root.start(QStringLiteral("/editor/5")); // not logged in: ends at the login view
    ASSERT_TRUE(root.isMounted());
    auto *placeholder = qobject_cast<PlaceholderView *>(root.routerView()->currentView());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(context.router()->currentRoute().path, QStringLiteral("/login"));
    EXPECT_FALSE(placeholder->title().isEmpty());
}

TEST_F(WindowFixture, RegisteredViewsAndLayoutsAreUsed)
{
    // A layout that holds one view at a time and deletes the previous one when it gets the next.
    // `child` is a QPointer, so it turns null if the view is destroyed elsewhere and the delete
    // then does nothing.
    class Frame : public RouteLayout
    {
    public:
        using RouteLayout::RouteLayout;
        void setChildView(QWidget *view, const RouteMatch &) override
        {
            delete child;
            child = view;
            ++children;
        }
        QPointer<QWidget> child;
        int children = 0;
    };
    int framesCreated = 0;
    QPointer<Frame> frame;
    // This factory and the next one capture locals by reference but stay registered until the
    // fixture is destroyed, so no view may be created through them once the test body has ended.
    ViewRegistry::instance().registerLayout(QStringLiteral("system"), [&](const ViewRequest &r) {
        ++framesCreated;
        frame = new Frame(r.parent);
        return frame.data();
    });
    QStringList created;
    ViewRegistry::instance().registerViews({QStringLiteral("preview"), QStringLiteral("users"),
                                            QStringLiteral("roles")},
                                           [&](const ViewRequest &r) {
                                               created.append(r.route.fullPath());
                                               return new QLabel(r.route.name(), r.parent);
                                           });
    // The hook is used while a WindowContext is being built, so it is set just for `admin` and
    // removed right after. The fixture's own context was built earlier, without it.
    WindowServices::instance().createAuthState = [](WindowContext &c) -> AuthState * {
        auto *auth = new velmora::testing::FakeAuthState;
        // The context becomes the QObject parent and deletes the fake with itself.
        auth->setParent(&c);
        auth->now = {true, true, QStringLiteral("admin"), {QStringLiteral("*:*")}};
        return auth;
    };
    WindowContext admin(QStringLiteral("main"), &store, nullptr, std::make_shared<RouteTable>(ProductMode::Full));
    WindowServices::instance().createAuthState = nullptr;

    ApplicationRoot root(admin, QStringLiteral("zh-CN"));
    root.start(QStringLiteral("/preview?pageId=3"));
    // A QPointer, so that the deletion of the view can be seen after the next navigation.
    QPointer<QWidget> preview = root.routerView()->currentView();
    ASSERT_NE(qobject_cast<QLabel *>(preview.data()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(preview.data())->text(), QStringLiteral("preview"));

    // Console routes share one frame; each view replaces the one before.
    admin.router()->navigate(QStringLiteral("/system/users"));
    EXPECT_TRUE(preview.isNull());
    admin.router()->navigate(QStringLiteral("/system/roles"));
    admin.router()->navigate(QStringLiteral("/system/knowledge"));
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(framesCreated, 1);
    // The three children are users, roles and knowledge. No view is registered for knowledge, so
    // the last child is a placeholder and the factory's list ends at roles.
    EXPECT_EQ(frame->children, 3);
    EXPECT_NE(qobject_cast<PlaceholderView *>(frame->child.data()), nullptr);
    EXPECT_EQ(created, (QStringList{QStringLiteral("/preview?pageId=3"), QStringLiteral("/system/users"),
                                    QStringLiteral("/system/roles")}));
}

TEST(PlaceholderViewTest, FollowsLanguageSwitch)
{
    // Assigning this variable changes what the locale source returns; notifyLanguageChanged() then
    // makes the views that already exist refresh their titles.
    QString language = QStringLiteral("zh-CN");
    AppText::setLocaleSource([&] { return language; });
    const RouteTable table(ProductMode::Full);
    PlaceholderView login(table.match(QStringLiteral("/login")));
    PlaceholderView users(table.match(QStringLiteral("/system/users")));
    EXPECT_EQ(login.title(), QStringLiteral("登录"));
    language = QStringLiteral("en-US");
    AppText::notifyLanguageChanged();
    EXPECT_EQ(login.title(), QStringLiteral("Sign in"));
    EXPECT_EQ(users.title(), QStringLiteral("User Management")); // no table loaded: the en-US title
    // The source captures a local variable, so it must be removed before the test returns, or a
    // later lookup would read a dead reference.
    AppText::setLocaleSource(nullptr);
}

// A failing step stops the start: nothing is mounted, the router gets no route, and the error
// panel becomes the current widget. The reported text puts the step's name before its error, as in
// "data manager: no drivers".
TEST_F(WindowFixture, FailingStartupStepShowsErrorPanel)
{
    WindowServices::instance().startupSteps.push_back({QStringLiteral("data manager"), [](WindowContext &) {
                                                           return Status::failure(QStringLiteral("no drivers"));
                                                       }});
    ApplicationRoot root(context, QStringLiteral("en-US"));
    QString reported;
    // Connected before start(), because the signal is raised during that call.
    QObject::connect(&root, &ApplicationRoot::startFailed, &root, [&](const QString &text) { reported = text; });
    root.start(QStringLiteral("/login"));
    EXPECT_FALSE(root.isMounted());
    ASSERT_NE(root.errorPanel(), nullptr);
    EXPECT_EQ(root.currentWidget(), root.errorPanel());
    EXPECT_TRUE(reported.contains(QStringLiteral("data manager: no drivers")));
    EXPECT_FALSE(context.router()->hasRoute());
}

TEST_F(WindowFixture, WindowServicesAreAttachedPerWindow)
{
    struct Counter
    {
        int value = 0;
    };
    // Services are found by their type. The lookup gives null until one is attached and the
    // attached object afterwards, as the value 4 set through `counter` shows.
    EXPECT_EQ(context.service<Counter>(), nullptr);
    Counter *counter = context.attach(std::make_unique<Counter>());
    counter->value = 4;
    EXPECT_EQ(context.service<Counter>()->value, 4);

    // Without a host, opening a route navigates this window.
    const Result<QString> opened = context.openWindow(QStringLiteral("/preview"));
    // The result is the id of the window that took the route, here this window's own "main".
    EXPECT_EQ(opened.value(), QStringLiteral("main"));
    EXPECT_EQ(context.router()->currentRoute().path, QStringLiteral("/preview"));

    // A host that can't open the window: the failure comes back and this window stays.
    context.setWindowOpener([](const QString &) { return Result<QString>::failure(QStringLiteral("no display")); });
    const Result<QString> failed = context.openWindow(QStringLiteral("/editor/1"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("no display"));
    EXPECT_EQ(context.router()->currentRoute().path, QStringLiteral("/preview"));
}

// The preview opens whether or not the restore succeeds; the permission is what differs. When
// `stored` is true, afterRestore becomes the session and grants datatag:write. When it is false,
// the session stays empty and the permission is refused.
TEST_F(WindowFixture, APublicViewRestoresAStoredSessionAndOpensWithoutOne)
{
    ViewRegistry::instance().registerViews({QStringLiteral("preview")},
                                           [](const ViewRequest &r) { return new QLabel(r.route.name(), r.parent); });
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        // Filled in by the hook and owned by `window`, so it is valid only within the current pass
        // of the loop.
        velmora::testing::FakeAuthState *made = nullptr;
        WindowServices::instance().createAuthState = [&](WindowContext &c) -> AuthState * {
            made = new velmora::testing::FakeAuthState;
            made->setParent(&c);
            made->restoreFails = !stored;
            made->afterRestore = {true, true, QStringLiteral("user"), {QStringLiteral("datatag:write")}};
            return made;
        };
        WindowContext window(QStringLiteral("preview"), &store, nullptr, std::make_shared<RouteTable>(ProductMode::Full));
        WindowServices::instance().createAuthState = nullptr;
        ApplicationRoot root(window, QStringLiteral("zh-CN"));
        root.start(QStringLiteral("/preview?projectId=demo&pageName=Overview"));
        ASSERT_TRUE(made);
        // A restore is tried even though this route needs no login; without it a stored session
        // would have no effect on a public view.
        EXPECT_EQ(made->restoreCalls, 1);
        EXPECT_NE(qobject_cast<QLabel *>(root.routerView()->currentView()), nullptr) << "opens either way";
        EXPECT_EQ(window.permissions().hasPermission(QStringLiteral("datatag:write")), stored);
    }
}

} // namespace
