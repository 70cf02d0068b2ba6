#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

// One entry of the console menu as the server sends it; `path` is relative to
// "/system" ("" for the overview).
struct MenuItem
{
    QString id;
    QString path;
    QString labelKey;
    QString icon;
    std::vector<MenuItem> children;
    QStringList roles; // empty: everyone
    bool showInSidebar = true;
    bool showInTopbar = true;
    bool isDetail = false;

    QString fullPath() const { return QStringLiteral("/system") + path; }
};

using MenuTree = std::vector<MenuItem>;

namespace menu_tree {

// Reads a list of entries; anything that is not an object is skipped.
MenuTree parse(const QJsonValue &value);

MenuTree filterByRole(const MenuTree &menu, const QString &role);
MenuTree filterByMenuIds(const MenuTree &menu, const QStringList &ids, bool isAdmin);

enum class Placement { Sidebar, Topbar };
// Entries shown in a place (detail entries never), children filtered alike.
MenuTree visibleIn(const MenuTree &menu, Placement placement);

bool isActive(const MenuItem &item, const QString &currentPath);
// Ids of the entries whose child is active on `currentPath`, outermost first.
QStringList parentsOfActive(const MenuTree &menu, const QString &currentPath);

} // namespace menu_tree
} // namespace velmora
