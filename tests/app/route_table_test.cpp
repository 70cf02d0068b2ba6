/*
 * Pins how RouteTable turns a path or a name into a route record, and what that record and the
 * match carry: redirect, flags, titles, decoded parameters and the raw query. Each test builds its
 * own table, in Full mode except where the product modes are compared. The two lookups treat a
 * miss differently: match falls back to a catch-all record for an unknown path, while findByName
 * returns null for a route that the mode leaves out.
 */
#include "app/route_table.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One path and the record it lands on. match does not follow redirects, so "/" is expected to give
// the unnamed record that points to /login, not the login record itself.
struct MatchCase
{
    const char *path;
    const char *name;     // expected route name ("" for unnamed)
    const char *redirect; // expected redirect of the matched record ("" when none)
    bool catchAll;
};

TEST(RouteTableTest, MatchesFullModeTable)
{
    const RouteTable table(ProductMode::Full);
    // The empty path counts as "/". A record can have both a name and a redirect, as
    // page-templates does. In /system/projects//manage the empty segment must not fill the
    // parameter, so the path ends at the catch-all.
    const MatchCase cases[] = {
        {"/login", "login", "", false},
        {"/", "", "/login", false},
        {"", "", "/login", false},
        {"/editor", "editor", "", false},
        {"/editor/7", "editor-project", "", false},
        {"/editor/template/3", "editor-canvas-template", "", false},
        {"/editor/widget-template/3", "editor-widget-template", "", false},
        {"/editor/layout-template/3", "editor-layout-template", "", false},
        {"/preview", "preview", "", false},
        {"/system", "system-home", "", false},
        {"/system/projects/7/manage", "project-manage", "", false},
        {"/system/plugins/modbus", "plugin-detail", "", false},
        {"/system/plugins/modbus/monitor", "plugin-monitor", "", false},
        {"/system/page-templates", "page-templates", "/system/page-templates/canvas", false},
        {"/system/app-logs", "system-app-logs", "", false},
        // Exact and case-sensitive: no way around a rule by spelling.
        {"/system/USERS", "", "/login", true},
        {"/system/users/", "", "/login", true},
        {"/System/users", "", "/login", true},
        {"/system/", "", "/login", true},
        {"/editor/", "", "/login", true},
        {"/foo", "", "/login", true},
        {"/system/projects//manage", "", "/login", true},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.path);
        const RouteMatch m = table.match(QString::fromLatin1(c.path));
        // ASSERT leaves the test at once, which keeps the lines below from dereferencing null.
        ASSERT_NE(m.record, nullptr);
        EXPECT_EQ(m.record->name, QString::fromLatin1(c.name));
        EXPECT_EQ(m.record->redirect, QString::fromLatin1(c.redirect));
        // In this mode "/" and "/foo" both give an unnamed record that redirects to /login, so
        // only this flag tells them apart.
        EXPECT_EQ(m.record->catchAll, c.catchAll);
    }
}

TEST(RouteTableTest, SplitsQueryAndDecodesParameters)
{
    const RouteTable table(ProductMode::Full);
    // The fragment is dropped and the rest splits at the question mark, into
    // /system/preview/Main%20Hall and tab=2&x=a%26b.
    const RouteMatch m = table.match(QStringLiteral("/system/preview/Main%20Hall?tab=2&x=a%26b#frag"));
    ASSERT_NE(m.record, nullptr);
    EXPECT_EQ(m.record->name, QStringLiteral("system-preview"));
    // The path stays encoded and only the extracted parameter is decoded, so fullPath can rebuild
    // the address without encoding it again.
    EXPECT_EQ(m.path, QStringLiteral("/system/preview/Main%20Hall"));
    EXPECT_EQ(m.params.value(QStringLiteral("pageName")), QStringLiteral("Main Hall"));
    // The raw query must keep %26. Decoded too early, x=a%26b would become x=a&b and the value
    // would be cut to "a"; queryValue decodes after the split.
    EXPECT_EQ(m.query, QStringLiteral("tab=2&x=a%26b"));
    EXPECT_EQ(m.queryValue(QStringLiteral("x")), QStringLiteral("a&b"));
    EXPECT_EQ(m.fullPath(), QStringLiteral("/system/preview/Main%20Hall?tab=2&x=a%26b"));
}

TEST(RouteTableTest, FlagsAreInherited)
{
    const RouteTable table(ProductMode::Full);
    struct Case
    {
        const char *path;
        bool requiresAuth;
        bool guest;
    };
    // The two flags are not opposites: /preview has neither, so it needs no sign-in and is not a
    // guest route. "/" requires auth although it only redirects.
    const Case cases[] = {{"/login", false, true},        {"/editor/5", true, false}, {"/preview", false, false},
                          {"/system/users", true, false}, {"/system", true, false},   {"/", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const RouteMatch m = table.match(QString::fromLatin1(c.path));
        EXPECT_EQ(m.record->requiresAuth, c.requiresAuth);
        EXPECT_EQ(m.record->guest, c.guest);
    }
}

TEST(RouteTableTest, ProductModesChooseRouteGroups)
{
    struct Case
    {
        ProductMode mode;
        bool hasEditor;
        bool hasConsole;
        const char *rootRedirect;
    };
    // Scada drops the console routes and Data drops the editor ones. Without an editor the root
    // leads to /system instead of /login.
    const Case cases[] = {{ProductMode::Full, true, true, "/login"},
                          {ProductMode::Scada, true, false, "/login"},
                          {ProductMode::Data, false, true, "/system"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        const RouteTable table(c.mode);
        EXPECT_EQ(table.findByName(QStringLiteral("editor-project")) != nullptr, c.hasEditor);
        // preview comes and goes with the editor group.
        EXPECT_EQ(table.findByName(QStringLiteral("preview")) != nullptr, c.hasEditor);
        EXPECT_EQ(table.findByName(QStringLiteral("users")) != nullptr, c.hasConsole);
        // The login route has to exist in all three modes, also in Data, where the root does not
        // point to it.
        EXPECT_NE(table.findByName(QStringLiteral("login")), nullptr);
        EXPECT_EQ(table.match(QStringLiteral("/")).record->redirect, QString::fromLatin1(c.rootRedirect));
    }
    EXPECT_EQ(productModeFromString(QStringLiteral("scada")), ProductMode::Scada);
    EXPECT_EQ(productModeFromString(QStringLiteral("data")), ProductMode::Data);
    // The mode words are case-sensitive and the fallback is Full, so DATA and a null string give
    // the complete table rather than an error.
    EXPECT_EQ(productModeFromString(QStringLiteral("DATA")), ProductMode::Full);
    EXPECT_EQ(productModeFromString(QString()), ProductMode::Full);
}

TEST(RouteTableTest, ConsoleRoutesCarryTitles)
{
    const RouteTable table(ProductMode::Full);
    struct Case
    {
        const char *name;
        const char *titleKey;
        const char *title;
    };
    // Name, key and title are separate texts and none follows from another: alarms is titled Event
    // Center, and device-detail takes its key from system.routes while the other rows use
    // system.nav.
    const Case cases[] = {{"system-home", "system.nav.overview", "Overview"},
                          {"alarms", "system.nav.alarms", "Event Center"},
                          {"device-detail", "system.routes.deviceDetail", "Device Details"},
                          {"system-ai-config", "system.nav.aiConfig", "AI Configuration"},
                          {"templates", "system.nav.deviceTemplates", "Device Templates"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RouteRecord *r = table.findByName(QString::fromLatin1(c.name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->titleKey, QString::fromLatin1(c.titleKey));
        EXPECT_EQ(r->title, QString::fromLatin1(c.title));
        EXPECT_EQ(r->layout, QStringLiteral("system"));
    }
}

} // namespace
