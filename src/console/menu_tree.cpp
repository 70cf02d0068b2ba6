/*
 * Turns the menu JSON into a tree of MenuItem, narrows that tree and finds its active entries.
 * parse() and parseItem() call each other to read nested children. The three filters return a new
 * tree and leave their input untouched, so they can be chained. isActive() and parentsOfActive()
 * compare full paths, which begin with "/system", with the current one.
 */
#include "console/menu_tree.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::menu_tree {

namespace {

MenuItem parseItem(const QJsonObject &o)
{
    MenuItem item;
    // Ids may come as numbers from older servers.
    const QJsonValue id = o.value(QStringLiteral("id"));
    // Seventeen significant digits keep an id such as 1234567 intact; the default six would give
    // 1.23457e+06.
    item.id = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
    item.path = o.value(QStringLiteral("path")).toString();
    item.labelKey = o.value(QStringLiteral("labelKey")).toString();
    item.icon = o.value(QStringLiteral("icon")).toString();
    item.children = parse(o.value(QStringLiteral("children")));
    for (const QJsonValue &r : o.value(QStringLiteral("roles")).toArray()) {
        if (r.isString())
            item.roles.append(r.toString());
    }
    item.showInSidebar = o.value(QStringLiteral("showInSidebar")).toBool(true);
    item.showInTopbar = o.value(QStringLiteral("showInTopbar")).toBool(true);
    item.isDetail = o.value(QStringLiteral("isDetail")).toBool(false);
    return item;
}

bool anyActiveChild(const MenuItem &item, const QString &currentPath)
{
    for (const MenuItem &child : item.children) {
        if (child.fullPath() == currentPath)
            return true;
    }
    return false;
}

// Adds an entry before descending into its children, which gives the outermost-first order.
void collectParents(const MenuTree &menu, const QString &currentPath, QStringList &out)
{
    for (const MenuItem &item : menu) {
        if (item.children.empty())
            continue;
        if (anyActiveChild(item, currentPath))
            out.append(item.id);
        collectParents(item.children, currentPath, out);
    }
}

} // namespace

MenuTree parse(const QJsonValue &value)
{
    MenuTree out;
    for (const QJsonValue &v : value.toArray()) {
        if (v.isObject())
            out.push_back(parseItem(v.toObject()));
    }
    return out;
}

MenuTree filterByRole(const MenuTree &menu, const QString &role)
{
    MenuTree out;
    for (const MenuItem &item : menu) {
        // A restricted entry needs a non-empty role from its list; dropping it drops its whole
        // subtree, whatever roles the children carry.
        const bool keep = item.roles.isEmpty() || (!role.isEmpty() && item.roles.contains(role));
        if (!keep)
            continue;
        MenuItem copy = item;
        copy.children = filterByRole(item.children, role);
        out.push_back(std::move(copy));
    }
    return out;
}

MenuTree filterByMenuIds(const MenuTree &menu, const QStringList &ids, bool isAdmin)
{
    if (isAdmin)
        return menu;
    MenuTree out;
    for (const MenuItem &item : menu) {
        MenuTree grantedChildren = filterByMenuIds(item.children, ids, false);
        // With a parent a holding b and c, ids {b} keep a as the path to b and drop c, while ids
        // {a} keep a with no children, since a grant does not pass down.
        if (ids.contains(item.id) || !grantedChildren.empty()) {
            MenuItem copy = item;
            copy.children = std::move(grantedChildren);
            out.push_back(std::move(copy));
        }
    }
    return out;
}

MenuTree visibleIn(const MenuTree &menu, Placement placement)
{
    MenuTree out;
    for (const MenuItem &item : menu) {
        const bool shown = placement == Placement::Sidebar ? item.showInSidebar : item.showInTopbar;
        if (!shown || item.isDetail)
            continue;
        MenuItem copy = item;
        copy.children = visibleIn(item.children, placement);
        out.push_back(std::move(copy));
    }
    return out;
}

bool isActive(const MenuItem &item, const QString &currentPath)
{
    // A parent is active only through an exact match with a direct child; its own path is not
    // looked at.
    if (!item.children.empty())
        return anyActiveChild(item, currentPath);
    // The overview's full path is "/system", a prefix of the others, so it is matched exactly.
    if (item.path.isEmpty())
        return currentPath == QLatin1String("/system");
    const QString full = item.fullPath();
    // The added slash lets "/system/devices" match "/system/devices/5" but not
    // "/system/devices-old".
    return currentPath == full || currentPath.startsWith(full + QLatin1Char('/'));
}

QStringList parentsOfActive(const MenuTree &menu, const QString &currentPath)
{
    QStringList out;
    collectParents(menu, currentPath, out);
    return out;
}

} // namespace velmora::menu_tree
