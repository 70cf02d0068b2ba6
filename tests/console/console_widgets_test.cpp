/*
 * Checks the console's side menu and tab bar as widgets, through their state rather than through
 * drawing. Being widgets, they need a QApplication in the test program. The tab bar shows a
 * ConsoleTabs object and passes on the paths it returns.
 */
#include "console/console_tab_bar.h"
#include "console/console_tabs.h"
#include "console/side_menu.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

TEST(SideMenu, RouteChangesExpandParentsAndEarlierExpansionsStay)
{
    SideMenu menu;
    menu.setMenu(menu_tree::parse(QJsonDocument::fromJson(R"([
      {"id": "g1", "path": "/devices", "children": [{"id": "d", "path": "/devices"}]},
      {"id": "g2", "path": "/users", "children": [{"id": "u", "path": "/users"}]}])")
                                      .array()));
    // Menu paths lack the /system prefix that routes carry, so it has to be dropped before
    // /devices can match.
    menu.setCurrentPath(QStringLiteral("/system/devices"));
    EXPECT_TRUE(menu.isExpanded(QStringLiteral("g1")));
    EXPECT_FALSE(menu.isExpanded(QStringLiteral("g2")));
    menu.setCurrentPath(QStringLiteral("/system/users"));
    EXPECT_TRUE(menu.isExpanded(QStringLiteral("g1")));
    EXPECT_TRUE(menu.isExpanded(QStringLiteral("g2")));
    menu.setCollapsed(true);
    EXPECT_EQ(menu.width(), SideMenu::COLLAPSED_WIDTH);
}

TEST(ConsoleTabBar, FollowsTheTabsAndThePinnedTabHasNoCloseButton)
{
    // Storage callbacks are empty and the clock is null, so these tabs have to work without
    // saving.
    ConsoleTabs tabs(
        {{}, [](const QString &) { return true; }, [](const QString &key) { return key; }, {}, {}, nullptr});
    QStringList navigations;
    ConsoleTabBar bar(tabs, [&](const QString &path) { navigations.append(path); });
    tabs.onRouteChanged(QStringLiteral("/system/users"));
    tabs.onRouteChanged(QStringLiteral("/system/roles"));
    ASSERT_EQ(bar.count(), 3);
    EXPECT_EQ(bar.tabButton(0, QTabBar::RightSide), nullptr);
    EXPECT_NE(bar.tabButton(2, QTabBar::RightSide), nullptr);
    EXPECT_EQ(bar.currentIndex(), 2);
    // Stands in for a click on the close button. Index 2 goes, and users at index 1 becomes
    // active.
    emit bar.tabCloseRequested(2); // the active last tab
    EXPECT_EQ(bar.count(), 2);
    EXPECT_EQ(navigations, QStringList{QStringLiteral("/system/users")});
    bar.setCurrentIndex(0);
    // Selecting a tab in the bar has to navigate, just as closing one does.
    EXPECT_EQ(navigations.last(), QStringLiteral("/system"));
}
