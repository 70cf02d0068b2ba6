#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace velmora::server {

// The permission-code registry: {categories: [{module, label, codes: [{code, label}]}]}.
QJsonObject permissionRegistry();
// Every code in the registry.
QStringList allPermissionCodes();
// Codes of the shipped roles "user" (engineer) and "viewer" (read only).
QStringList engineerPermissions();
QStringList viewerPermissions();
// The console menu tree shipped on first start.
QJsonArray defaultMenuTree();
// Every id in a menu tree, depth first.
QStringList menuIds(const QJsonArray &tree);

} // namespace velmora::server
