#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

// The navigation menu: its tree and labels (settings) and the permission
// buttons of each menu item (menu_buttons).
class MenuRepository
{
public:
    explicit MenuRepository(Database &db) : m_db(db) {}

    // The stored tree, or the shipped one until it was first changed.
    QJsonArray tree();
    Status setTree(const QJsonArray &tree);

    // Every button, or those of `menuId`.
    Outcome<QJsonArray> buttons(const QString &menuId = {});
    // Fails as a validation error when menuId or permissionCode is missing.
    Outcome<void> addButton(const QJsonObject &button);
    // Replaces all buttons at once; nothing changes when one is invalid.
    Outcome<void> replaceButtons(const QJsonArray &buttons);
    Outcome<void> removeButton(const QString &id);

    // {menuId: labels} of one locale.
    QJsonObject labels(const QString &locale);
    Status setLabels(const QString &locale, const QJsonObject &labels);

private:
    Database &m_db;
};

} // namespace velmora::server
