/*
 * Drives the window manager with fake windows and a hand-moved clock, so routing, labels and
 * closing can be checked without a display. The manager asks the fixture's factory for a window;
 * the fixture keeps ownership in a list and hands back a plain pointer. Destroying an entry of
 * that list therefore stands for the user closing a window. Tests read the outcome from the
 * returned label, the fake's focus counter and its route.
 */
#include "host/host_window.h"
#include "host/window_manager.h"
#include "core/base/virtual_clock.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace velmora;

namespace {

// A window that records focus requests and lets the test set its answer and its route. It is its
// own lifetime object, so deleting it emits QObject::destroyed from the very object the manager
// was given.
class FakeWindow : public QObject, public HostWindow
{
public:
    // Inside the parentheses route names the parameter, which hides the member of the same name.
    FakeWindow(QString label, QString route) : m_label(std::move(label)), route(std::move(route)) {}
    QString label() const override { return m_label; }
    QString currentRoute() const override { return route; }
    bool requestFocus() override
    {
        // Counted before the answer is given, so a refused request shows up too.
        ++focusRequests;
        return focusAccepted;
    }
    QObject *lifetime() override { return this; }

    QString m_label;
    QString route;
    int focusRequests = 0;
    bool focusAccepted = true;
};

class WindowManagerTest : public ::testing::Test
{
public:
    // The factory captures the fixture and reads the failure text at call time, so a test can
    // switch failing on and off between calls.
    WindowManagerTest() :
        manager(
            ServerConfigLocator(dir.path()),
            [this](const QString &label, const QString &route) -> Result<HostWindow *> {
                if (!failure.isEmpty())
                    return Result<HostWindow *>::failure(failure);
                auto window = std::make_unique<FakeWindow>(label, route);
                // Taken before the move, which leaves the local unique_ptr empty.
                FakeWindow *raw = window.get();
                created.push_back(std::move(window));
                return static_cast<HostWindow *>(raw);
            },
            clock)
    {
    }

    FakeWindow *fake(const QString &label) { return dynamic_cast<FakeWindow *>(manager.window(label)); }

    // Order matters: the manager is built from the folder and the clock, so they come first. Being
    // last it is also destroyed first, while the windows it points to still exist.
    QTemporaryDir dir;
    VirtualClock clock{1'700'000'000'000};
    QString failure;
    std::vector<std::unique_ptr<FakeWindow>> created;
    WindowManager manager;
};

TEST_F(WindowManagerTest, FocusesTheWindowShowingTheRoute)
{
    struct Case
    {
        const char *description;
        const char *shown; // route of the one open editor window
        const char *requested;
        bool reusesWindow;
    };
    // Only the part before the question mark is compared, and it must match exactly:
    // /preview?pageId=B reuses a window at /preview, but /editor/7/ does not reuse /editor/7.
    const Case cases[] = {
        {"same route", "/editor/7", "/editor/7", true},
        {"query ignored on both sides", "/editor/7?x=2", "/editor/7?x=1", true},
        {"query on the request only", "/preview", "/preview?pageId=B", true},
        {"no leading slash never matches", "/editor/7", "editor/7", false},
        {"case matters", "/editor/7", "/Editor/7", false},
        {"trailing slash matters", "/editor/7", "/editor/7/", false},
        {"other route", "/editor/7", "/editor/8", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        // Closes the windows of the previous row. A leftover at /editor/7 could otherwise answer
        // the next request in place of the window under test.
        created.clear();
        const Result<QString> first = manager.openEditorWindow(QStringLiteral("/placeholder"));
        ASSERT_TRUE(first.ok());
        FakeWindow *shown = fake(first.value());
        // Set directly, as if the user had navigated there, so matching is seen to follow the
        // current route and not the one the window was opened with.
        shown->route = QString::fromLatin1(c.shown);
        clock.advance(1);

        const Result<QString> second = manager.openEditorWindow(QString::fromLatin1(c.requested));
        ASSERT_TRUE(second.ok());
        EXPECT_EQ(second.value() == first.value(), c.reusesWindow);
        EXPECT_EQ(shown->focusRequests, c.reusesWindow ? 1 : 0);
        EXPECT_EQ(shown->route, QString::fromLatin1(c.shown)); // content unchanged
        clock.advance(1);
    }
}

TEST_F(WindowManagerTest, NewWindowsGetLabelsAndRoutes)
{
    const Result<QString> main = manager.openMainWindow();
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.value(), QStringLiteral("main"));

    // The three routes differ, so none of these calls reuses a window, and the clock stands still
    // between them.
    const Result<QString> a = manager.openEditorWindow(QStringLiteral("editor/7?x=1"));
    const Result<QString> b = manager.openEditorWindow(QStringLiteral("/preview?pageId=3"));
    const Result<QString> c = manager.openEditorWindow(QStringLiteral("//system/users"));
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    // Same millisecond: distinct labels, so none of the creations fails.
    EXPECT_EQ(a.value(), QStringLiteral("editor-1700000000000"));
    // The suffix counts from 2, because the first label of a millisecond carries none.
    EXPECT_EQ(b.value(), QStringLiteral("editor-1700000000000-2"));
    EXPECT_EQ(c.value(), QStringLiteral("editor-1700000000000-3"));
    EXPECT_EQ(fake(a.value())->route, QStringLiteral("/editor/7?x=1"));
    EXPECT_EQ(fake(b.value())->route, QStringLiteral("/preview?pageId=3"));
    EXPECT_EQ(fake(c.value())->route, QStringLiteral("/system/users"));

    // A time before 1970 is clamped to zero; a plain conversion would give the label editor--5.
    clock.setNowMs(-5);
    const Result<QString> early = manager.openEditorWindow(QStringLiteral("/editor/9"));
    EXPECT_EQ(early.value(), QStringLiteral("editor-0"));
}

TEST_F(WindowManagerTest, MainWindowTakesPartInMatching)
{
    ASSERT_TRUE(manager.openMainWindow(QStringLiteral("/system/users")).ok());
    EXPECT_EQ(manager.openEditorWindow(QStringLiteral("/system/users")).value(), QStringLiteral("main"));
}

TEST_F(WindowManagerTest, FailuresAndClosedWindows)
{
    failure = QStringLiteral("no display");
    const Result<QString> failed = manager.openEditorWindow(QStringLiteral("/editor/1"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("no display"));
    // A failed creation must leave no entry behind, or a later request could be matched to a
    // window that never existed.
    EXPECT_TRUE(manager.labels().isEmpty());

    failure.clear();
    const QString label = manager.openEditorWindow(QStringLiteral("/editor/1")).value();
    FakeWindow *window = fake(label);
    window->focusAccepted = false;
    EXPECT_EQ(manager.openEditorWindow(QStringLiteral("/editor/1")).value(), label); // refused focus still answers

    // Destroys the fake, and the manager must drop its entry without being called.
    created.clear(); // the window closes
    EXPECT_TRUE(manager.labels().isEmpty());
    // Moves the time part of the next label on to 1700000000001, so it differs from the closed
    // window's label.
    clock.advance(1);
    const Result<QString> reopened = manager.openEditorWindow(QStringLiteral("/editor/1"));
    ASSERT_TRUE(reopened.ok());
    EXPECT_NE(reopened.value(), label);
}

TEST(WindowManagerRouteTest, InitialRouteStripsLeadingSlashes)
{
    struct Case
    {
        const char *path;
        const char *route;
    };
    // Any run of leading slashes becomes exactly one: ///x?y=1 turns into /x?y=1, and an empty
    // path into the root.
    const Case cases[] = {{"/editor/7", "/editor/7"}, {"editor/7", "/editor/7"}, {"///x?y=1", "/x?y=1"}, {"", "/"}};
    for (const Case &c : cases)
        EXPECT_EQ(WindowManager::initialRouteFor(QString::fromLatin1(c.path)), QString::fromLatin1(c.route)) << c.path;
}

} // namespace
