/*
 * Checks the functions that parse, filter and search the console's menu tree, and the store that
 * loads it. One JSON menu feeds the tests, and ids() writes a tree as short texts, so a wrong
 * entry, child or order shows up in a single comparison. The store gets a loader that answers
 * within the call, so its final state can be read as soon as loadMenu() returns.
 */
#include "console/menu_store.h"
#include "console/menu_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// overview, a "devices" group with two children, a role-limited "admin-tools"
// entry, a detail entry and one hidden from the side bar.
const char *MENU = R"([
  {"id": "overview", "path": "", "labelKey": "system.nav.overview"},
  {"id": "device-group", "path": "/devices", "labelKey": "system.nav.devices", "children": [
     {"id": "devices", "path": "/devices", "labelKey": "system.nav.devices"},
     {"id": "device-monitor", "path": "/device-monitor", "labelKey": "system.nav.deviceMonitor"}]},
  {"id": "admin-tools", "path": "/terminal", "labelKey": "system.nav.terminal", "roles": ["admin"], "children": [
     {"id": "terminal", "path": "/terminal", "labelKey": "system.nav.terminal"},
     {"id": "menus", "path": "/menus", "labelKey": "system.nav.menus", "roles": ["superuser"]}]},
  {"id": "device-detail", "path": "/devices/:id", "isDetail": true},
  {"id": "health", "path": "/health", "showInSidebar": false},
  "not an entry"
])";

// Parses anew on each call, so a test works on its own tree. Code that keeps pointers into the
// tree must hold the result in a variable first.
MenuTree menu()
{
    return menu_tree::parse(QJsonDocument::fromJson(MENU).array());
}

// Children follow their parent in brackets, at any depth: "admin-tools[terminal,menus]". A group
// that has lost its children in a filter is written as its bare id.
QStringList ids(const MenuTree &tree)
{
    QStringList out;
    for (const MenuItem &item : tree) {
        QString text = item.id;
        if (!item.children.empty())
            text += QLatin1Char('[') + ids(item.children).join(QLatin1Char(',')) + QLatin1Char(']');
        out.append(text);
    }
    return out;
}

} // namespace

TEST(MenuTree, ParsesEntriesAndSkipsNonObjects)
{
    const MenuTree tree = menu();
    // The JSON has six entries; the plain string at the end is dropped, which leaves five.
    ASSERT_EQ(tree.size(), 5u);
    // The full path puts "/system" before the entry's own path, so the empty path of "overview"
    // stands for "/system" itself.
    EXPECT_EQ(tree[1].children[1].fullPath(), QStringLiteral("/system/device-monitor"));
    EXPECT_TRUE(tree[3].isDetail);
    EXPECT_FALSE(tree[4].showInSidebar);
    // The entry says nothing about the top bar, so this is the default. Being hidden from one bar
    // does not hide it from the other.
    EXPECT_TRUE(tree[4].showInTopbar);
}

TEST(MenuTree, FilterByMenuIds)
{
    struct Case
    {
        const char *name;
        QStringList granted;
        bool admin;
        QStringList expected;
    };
    // A grant works upwards but not downwards: a granted child brings its parent along, while a
    // granted parent does not bring its children. For an admin the list of ids is not consulted,
    // so an empty one still gives the full menu.
    const Case cases[] = {
        {"admin sees everything",
         {},
         true,
         {"overview", "device-group[devices,device-monitor]", "admin-tools[terminal,menus]", "device-detail",
          "health"}},
        {"one granted child brings its parent with that child only",
         {"device-monitor"},
         false,
         {"device-group[device-monitor]"}},
        {"granted parent keeps only its granted children",
         {"device-group", "devices"},
         false,
         {"device-group[devices]"}},
        {"granted parent without granted children has none", {"device-group"}, false, {"device-group"}},
        {"nothing granted", {}, false, {}},
        {"unknown ids grant nothing", {"nope"}, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(menu_tree::filterByMenuIds(menu(), c.granted, c.admin)), c.expected) << c.name;
}

TEST(MenuTree, FilterByRole)
{
    // "terminal" names no roles, yet it goes together with "admin-tools": a limit on the parent
    // covers its children.
    EXPECT_EQ(ids(menu_tree::filterByRole(menu(), QString())),
              (QStringList{"overview", "device-group[devices,device-monitor]", "device-detail", "health"}));
    // "menus" asks for "superuser", and "admin" does not include that role, so it is removed from
    // a group that otherwise stays.
    EXPECT_EQ(ids(menu_tree::filterByRole(menu(), QStringLiteral("admin"))),
              (QStringList{"overview", "device-group[devices,device-monitor]", "admin-tools[terminal]", "device-detail",
                           "health"}));
}

TEST(MenuTree, VisibleInPlacesLeaveOutDetailAndHiddenEntries)
{
    // "device-detail" is missing from both places because it is a detail entry; "health" is
    // missing from the side bar alone.
    EXPECT_EQ(ids(menu_tree::visibleIn(menu(), menu_tree::Placement::Sidebar)),
              (QStringList{"overview", "device-group[devices,device-monitor]", "admin-tools[terminal,menus]"}));
    EXPECT_EQ(ids(menu_tree::visibleIn(menu(), menu_tree::Placement::Topbar)),
              (QStringList{"overview", "device-group[devices,device-monitor]", "admin-tools[terminal,menus]",
                           "health"}));
}

TEST(MenuTree, ActiveEntries)
{
    // The cases below point into this tree, so it has to live as long as they do.
    const MenuTree tree = menu();
    const MenuItem &overview = tree[0];
    const MenuItem &group = tree[1];
    const MenuItem &devices = tree[1].children[0];
    struct Case
    {
        const MenuItem *item;
        const char *path;
        bool active;
    };
    // "overview" needs an exact match, or it would be active on every page below "/system".
    // "devices" also accepts deeper paths, but only after a slash: "/system/devices/7" matches and
    // "/system/devices-extra" does not.
    const Case cases[] = {
        {&overview, "/system", true},
        {&overview, "/system/devices", false},
        {&devices, "/system/devices", true},
        {&devices, "/system/devices/7", true},
        {&devices, "/system/devices-extra", false},
        {&group, "/system/device-monitor", true},
        {&group, "/system/devices/7", false}, // a group follows its children's exact paths
        {&group, "/system", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(menu_tree::isActive(*c.item, QString::fromLatin1(c.path)), c.active)
            << c.item->id.toStdString() << " on " << c.path;
}

TEST(MenuTree, ParentsOfTheActiveChildAreExpanded)
{
    EXPECT_EQ(menu_tree::parentsOfActive(menu(), QStringLiteral("/system/device-monitor")),
              QStringList{QStringLiteral("device-group")});
    // Roles play no part here: the search works on the tree it is given, so filtering has to be
    // done beforehand.
    EXPECT_EQ(menu_tree::parentsOfActive(menu(), QStringLiteral("/system/terminal")),
              QStringList{QStringLiteral("admin-tools")});
    // "overview" is active on this path but stands at the top level, so there is no parent to
    // expand.
    EXPECT_TRUE(menu_tree::parentsOfActive(menu(), QStringLiteral("/system")).isEmpty());
}

TEST(MenuStore, LoadsDataOrBareListAndReportsFailures)
{
    struct Case
    {
        const char *name;
        MenuStore::Reply reply;
        bool loaded;
        std::size_t items;
        QString error;
    };
    const QJsonArray list = QJsonDocument::fromJson(MENU).array();
    // A successful reply without a list counts as loaded with no items and no error, whereas a
    // failed one leaves the store not loaded. A failure without a message gets LOAD_FAILED, so the
    // error text is not left empty.
    const Case cases[] = {
        {"enveloped", {true, QJsonObject{{"data", list}}, {}}, true, 5, {}},
        {"bare list", {true, list, {}}, true, 5, {}},
        {"not a list keeps items empty", {true, QJsonObject{{"data", "x"}}, {}}, true, 0, {}},
        {"failure with message", {false, {}, "boom"}, false, 0, "boom"},
        {"failure without message", {false, {}, {}}, false, 0, MenuStore::LOAD_FAILED},
    };
    for (const Case &c : cases) {
        // Starts with a value that is not the expected one, so a loader that is not called cannot
        // pass the check on the subsystem.
        QString askedSubsystem = "unset";
        MenuStore store(
            [&](const QString &subsystem, auto done) {
                askedSubsystem = subsystem;
                // Answers before the loader returns, so the store has to cope with a reply that
                // arrives while loadMenu() is still running.
                done(c.reply);
            },
            QStringLiteral("scada"));
        bool ok = false;
        store.loadMenu([&](Status s) { ok = s.ok(); });
        EXPECT_EQ(askedSubsystem, QStringLiteral("scada")) << c.name;
        EXPECT_EQ(store.loaded(), c.loaded) << c.name;
        // The status given to the callback must agree with what the store reports about itself.
        EXPECT_EQ(ok, c.loaded) << c.name;
        EXPECT_EQ(store.items().size(), c.items) << c.name;
        EXPECT_EQ(store.error(), c.error) << c.name;
        // The loading flag has to be cleared after a failure as well as after a success.
        EXPECT_FALSE(store.loading()) << c.name;
    }
}
