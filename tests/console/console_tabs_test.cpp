/*
 * Tests the tab list of the console without widgets, a real clock or real storage. TabsFixture
 * supplies the callbacks ConsoleTabs asks for titles, permissions and saved state, and records
 * what it writes. Route changes go in through onRouteChanged(), while open, activate, close and
 * restore return the path the caller should navigate to, or an empty string when no navigation is
 * needed. Saving hangs on the virtual clock, so a test has to advance it before it can expect a
 * write.
 */
#include "console/console_tabs.h"

#include "core/base/virtual_clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The callbacks capture this and read the members when they are called, so a test may set stored,
// forbidden or language after construction. For the same reason a fixture must stay where it was
// built and not be copied. The members the callbacks use are declared before tabs, so they outlive
// it.
struct TabsFixture
{
    VirtualClock clock;
    // What the load callback returns; nullopt stands for nothing saved yet, which differs from
    // saved text that can't be parsed.
    std::optional<QString> stored;
    // One entry per save, so the tests can count the writes as well as read them.
    QStringList writes;
    QSet<QString> forbidden;
    // Opening mark put before each translated key: "<system.nav.users>" shows that a title went
    // through translation. The closing mark is fixed, so after a switch to "[" the same title
    // reads "[system.nav.users>".
    QString language = QStringLiteral("<");
    ConsoleTabs tabs{{
        [](const QString &path) {
            if (path == QLatin1String("/system/users"))
                return QStringLiteral("system.nav.users");
            if (path == QLatin1String("/system/devices"))
                return QStringLiteral("system.nav.devices");
            // Paths without a key, such as /system/roles, take this branch.
            return QString();
        },
        [this](const QString &path) { return !forbidden.contains(path); },
        [this](const QString &key) -> QString { return language + key + QLatin1Char('>'); },
        [this] { return stored; },
        [this](const QString &json) { writes.append(json); },
        &clock,
    }};

    QStringList paths() const
    {
        QStringList out;
        for (const ConsoleTab &tab : tabs.tabs())
            out.append(tab.path);
        return out;
    }
    // Opens the given console paths in order, as route changes.
    void visit(const QStringList &list)
    {
        for (const QString &p : list)
            tabs.onRouteChanged(p);
    }
};

const QString HOME = QStringLiteral("/system");
const QString USERS = QStringLiteral("/system/users");
const QString DEVICES = QStringLiteral("/system/devices");
const QString ROLES = QStringLiteral("/system/roles");
const QString INFO = QStringLiteral("/system/info");

} // namespace

TEST(ConsoleTabs, RouteChangesAddTabsWithThePinnedOverviewInFront)
{
    TabsFixture f;
    f.visit({USERS});
    // Only USERS was visited; the overview comes in by itself at index 0.
    EXPECT_EQ(f.paths(), (QStringList{HOME, USERS}));
    EXPECT_TRUE(f.tabs.tabs()[0].pinned);
    EXPECT_EQ(f.tabs.tabs()[0].title, QStringLiteral("<system.nav.overview>"));
    EXPECT_EQ(f.tabs.tabs()[1].title, QStringLiteral("<system.nav.users>"));
    f.visit({DEVICES, USERS});
    // The second visit to USERS finds its tab and activates it, with no duplicate and no move to
    // the end.
    EXPECT_EQ(f.paths(), (QStringList{HOME, USERS, DEVICES}));
    EXPECT_EQ(f.tabs.activePath(), USERS);
    // A route without a title key is titled as the overview.
    f.visit({INFO});
    EXPECT_EQ(f.tabs.tabs().back().title, QStringLiteral("<system.nav.overview>"));
}

TEST(ConsoleTabs, CloseRules)
{
    struct Case
    {
        const char *name;
        QString active; // visited last
        // Returns what the tab call returned: the path to navigate to, compared with navigate
        // below.
        std::function<QString(ConsoleTabs &)> action;
        QStringList remaining;
        QString activeAfter;
        QString navigate;
    };
    // Each case starts from HOME, USERS, DEVICES, ROLES at indexes 0 to 3. With DEVICES active,
    // closing it moves ROLES into index 2, and ROLES becomes active. With ROLES active at index 3
    // nothing takes its place, so DEVICES before it does. A navigation is expected just where the
    // active tab is among those closed.
    const Case cases[] = {
        {"pinned overview can't be closed",
         USERS,
         [](ConsoleTabs &t) { return t.close(HOME); },
         {HOME, USERS, DEVICES, ROLES},
         USERS,
         {}},
        {"closing an inactive tab keeps the active one",
         USERS,
         [](ConsoleTabs &t) { return t.close(DEVICES); },
         {HOME, USERS, ROLES},
         USERS,
         {}},
        {"closing the active tab activates the one taking its place",
         DEVICES,
         [](ConsoleTabs &t) { return t.close(DEVICES); },
         {HOME, USERS, ROLES},
         ROLES,
         ROLES},
        {"closing the active last tab activates the one before",
         ROLES,
         [](ConsoleTabs &t) { return t.close(ROLES); },
         {HOME, USERS, DEVICES},
         DEVICES,
         DEVICES},
        {"close right keeps pinned and left tabs",
         ROLES,
         [](ConsoleTabs &t) { return t.closeRight(USERS); },
         {HOME, USERS},
         USERS,
         USERS},
        {"close right of the active tab stays",
         USERS,
         [](ConsoleTabs &t) { return t.closeRight(DEVICES); },
         {HOME, USERS, DEVICES},
         USERS,
         {}},
        {"close others keeps the chosen and pinned tabs",
         ROLES,
         [](ConsoleTabs &t) { return t.closeOthers(DEVICES); },
         {HOME, DEVICES},
         DEVICES,
         DEVICES},
        {"close others from the active tab does not move",
         DEVICES,
         [](ConsoleTabs &t) { return t.closeOthers(DEVICES); },
         {HOME, DEVICES},
         DEVICES,
         {}},
        {"close all keeps pinned tabs, the first becomes active",
         ROLES,
         [](ConsoleTabs &t) { return t.closeAll(); },
         {HOME},
         HOME,
         HOME},
        {"unknown tab does nothing",
         USERS,
         [](ConsoleTabs &t) { return t.close(INFO); },
         {HOME, USERS, DEVICES, ROLES},
         USERS,
         {}},
    };
    for (const Case &c : cases) {
        TabsFixture f;
        // The last path already has a tab, so this visit only chooses the active one and leaves
        // the order alone.
        f.visit({USERS, DEVICES, ROLES, c.active});
        const QString navigate = c.action(f.tabs);
        EXPECT_EQ(f.paths(), c.remaining) << c.name;
        EXPECT_EQ(f.tabs.activePath(), c.activeAfter) << c.name;
        EXPECT_EQ(navigate, c.navigate) << c.name;
    }
}

TEST(ConsoleTabs, OpenAndActivateNavigateOnlyWhenThePathDiffers)
{
    TabsFixture f;
    f.visit({USERS});
    // A path without a tab gets one at the end, and is returned because the route is still USERS.
    EXPECT_EQ(f.tabs.open(DEVICES), DEVICES);
    EXPECT_EQ(f.paths(), (QStringList{HOME, USERS, DEVICES}));
    // No route change was reported after open(), so there is nowhere to go.
    EXPECT_EQ(f.tabs.activate(USERS), QString()); // still on USERS
    EXPECT_EQ(f.tabs.activate(HOME), HOME);
    EXPECT_EQ(f.tabs.activate(INFO), QString()); // no such tab
}

TEST(ConsoleTabs, SavesTheNonPinnedTabsAfterAQuietPeriod)
{
    TabsFixture f;
    f.visit({USERS, DEVICES});
    // One millisecond short of the delay counted from the last change.
    f.clock.advance(ConsoleTabs::SAVE_DELAY_MS - 1);
    EXPECT_TRUE(f.writes.isEmpty());
    f.tabs.activate(USERS); // restarts the wait
    // By now almost twice the delay has passed since the visits, so a wait that was not restarted
    // would have written already.
    f.clock.advance(ConsoleTabs::SAVE_DELAY_MS - 1);
    EXPECT_TRUE(f.writes.isEmpty());
    f.clock.advance(1);
    // Two visits and one activation end in a single write.
    ASSERT_EQ(f.writes.size(), 1);
    const QJsonObject saved = QJsonDocument::fromJson(f.writes[0].toUtf8()).object();
    // The pinned overview is left out of the paths, since it is added again without being stored.
    EXPECT_EQ(saved.value("paths").toVariant().toStringList(), (QStringList{USERS, DEVICES}));
    EXPECT_EQ(saved.value("activePath").toString(), USERS);
}

TEST(ConsoleTabs, RestoreFromStorage)
{
    struct Case
    {
        const char *name;
        std::optional<QString> stored;
        QString current;
        QSet<QString> forbidden;
        QStringList tabs;
        QString active;
        QString navigate;
    };
    // The stored active path wins over the current one if its tab could be restored, and navigate
    // is set when the two differ. When /system/roles is forbidden, the active path falls back to
    // the current HOME, so nothing moves. An empty stored active path also leaves the current one
    // active. Where storage yields nothing usable, the expected tab list is empty, without even
    // the overview, because that case leaves the object as it was.
    const Case cases[] = {
        {"stored active path differs: navigate there",
         R"({"paths":["/system/users","/system/devices"],"activePath":"/system/devices"})",
         HOME,
         {},
         {HOME, USERS, DEVICES},
         DEVICES,
         DEVICES},
        {"opened path kept beside the stored ones",
         R"({"paths":["/system/users"],"activePath":"/system/users"})",
         ROLES,
         {},
         {HOME, USERS, ROLES},
         USERS,
         USERS},
        {"same active path: no navigation",
         R"({"paths":["/system/users"],"activePath":"/system/users"})",
         USERS,
         {},
         {HOME, USERS},
         USERS,
         {}},
        {"a tab the user may not open is not restored",
         R"({"paths":["/system/users","/system/roles"],"activePath":"/system/roles"})",
         HOME,
         {ROLES},
         {HOME, USERS},
         HOME,
         {}},
        {"overview and duplicates in storage are skipped",
         R"({"paths":["/system","/system/users","/system/users"],"activePath":"/system"})",
         USERS,
         {},
         {HOME, USERS},
         HOME,
         HOME},
        {"unparsable storage restores nothing", QStringLiteral("{paths:"), USERS, {}, {}, {}, {}},
        {"empty path list restores nothing", R"({"paths":[],"activePath":"/system/users"})", USERS, {}, {}, {}, {}},
        {"non-text entries are skipped",
         R"({"paths":[3,"/system/users",null],"activePath":""})",
         USERS,
         {},
         {HOME, USERS},
         USERS,
         {}},
        {"nothing stored", std::nullopt, USERS, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        TabsFixture f;
        // Has to be set before restore(), which reads it through the load callback.
        f.stored = c.stored;
        f.forbidden = c.forbidden;
        // An expected {} is a null string; QString compares it equal to an empty one, so either
        // form of "no navigation" passes.
        EXPECT_EQ(f.tabs.restore(c.current), c.navigate) << c.name;
        EXPECT_EQ(f.paths(), c.tabs) << c.name;
        EXPECT_EQ(f.tabs.activePath(), c.active) << c.name;
    }
}

TEST(ConsoleTabs, PreviewTabsAreTitledWithTheDecodedPageName)
{
    TabsFixture f;
    f.stored = QStringLiteral(R"({"paths":["/system/preview/Main%20Hall"],"activePath":"/system"})");
    f.tabs.restore(HOME);
    // Stops the test before index 1 is read from a list that may be shorter.
    ASSERT_EQ(f.tabs.tabs().size(), 2u);
    EXPECT_EQ(f.tabs.tabs()[1].title, QStringLiteral("<system.nav.preview>-Main Hall"));
    // A preview title is a translated prefix plus the page name, so no single key could stand for
    // it.
    EXPECT_TRUE(f.tabs.tabs()[1].labelKey.isEmpty());
    f.visit({QStringLiteral("/system/preview/%E6%B3%B5%20A")});
    // %E6%B3%B5 is one character in three UTF-8 bytes, so the name must be decoded as UTF-8 and
    // not byte by byte.
    EXPECT_EQ(f.tabs.tabs().back().title, QStringLiteral("<system.nav.preview>-泵 A"));
}

TEST(ConsoleTabs, LanguageSwitchRetitlesEveryTab)
{
    TabsFixture f;
    f.visit({USERS, QStringLiteral("/system/preview/P%201")});
    f.language = QStringLiteral("[");
    // Changing the language alone tells the tabs nothing; this call makes them ask for their
    // titles again.
    f.tabs.retranslate();
    QStringList titles;
    for (const ConsoleTab &tab : f.tabs.tabs())
        titles.append(tab.title);
    // The preview tab has no label key, yet its prefix is translated anew while the decoded name
    // "P 1" stays.
    EXPECT_EQ(titles, (QStringList{"[system.nav.overview>", "[system.nav.users>", "[system.nav.preview>-P 1"}));
}
