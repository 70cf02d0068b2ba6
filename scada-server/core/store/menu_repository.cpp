/*
 * Keeps the navigation menu in two places. The tree and the labels of a locale are JSON text under
 * keys of the settings table, read and written whole. Buttons are rows of menu_buttons: menu_id
 * and permission_code are columns, and the rest of the object sits beside them as JSON. New
 * buttons pass the checks in addButton, which replaceButtons runs for its array elements inside
 * one transaction.
 */
#include "scada-server/core/store/menu_repository.h"

#include "scada-server/core/access/access_catalog.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace velmora::server {

namespace {
const QString TREE_KEY = QStringLiteral("menu.tree");

QString compactJson(const QJsonDocument &doc)
{
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QString labelsKey(const QString &locale)
{
    return QStringLiteral("menu.i18n.") + locale;
}

QJsonObject buttonJson(const QSqlQuery &q)
{
    // The data text still holds the menuId and permissionCode that were sent in, so the columns
    // are inserted last and win over it. The id comes from its column alone, because addButton
    // strips it from the data.
    QJsonObject button = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
    button.insert(QStringLiteral("id"), q.value(0).toLongLong());
    button.insert(QStringLiteral("menuId"), q.value(1).toString());
    button.insert(QStringLiteral("permissionCode"), q.value(2).toString());
    return button;
}
} // namespace

QJsonArray MenuRepository::tree()
{
    const QVariant stored = m_db.setting(TREE_KEY);
    // The default tree stands in for a missing key, not for an empty menu: a tree saved as [] is a
    // valid value and stays empty.
    return stored.isValid() ? QJsonDocument::fromJson(stored.toString().toUtf8()).array() : defaultMenuTree();
}

Status MenuRepository::setTree(const QJsonArray &tree)
{
    return m_db.setSetting(TREE_KEY, compactJson(QJsonDocument(tree)));
}

Outcome<QJsonArray> MenuRepository::buttons(const QString &menuId)
{
    auto q = menuId.isEmpty()
                 ? m_db.exec(QStringLiteral("SELECT id, menu_id, permission_code, data FROM menu_buttons ORDER BY id"))
                 : m_db.exec(QStringLiteral("SELECT id, menu_id, permission_code, data FROM menu_buttons "
                                            "WHERE menu_id = ? ORDER BY id"),
                             {menuId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray list;
    while (q.value().next())
        list.append(buttonJson(q.value()));
    return list;
}

Outcome<void> MenuRepository::addButton(const QJsonObject &button)
{
    const QString menuId = button.value(QStringLiteral("menuId")).toString();
    const QString code = button.value(QStringLiteral("permissionCode")).toString();
    // The length is counted in UTF-16 units: a code of 64 passes, one of 65 is refused.
    if (menuId.isEmpty() || code.isEmpty() || code.size() > 64)
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("A button needs menuId and permissionCode")));
    QJsonObject data = button;
    // SQLite assigns the id, so a button read as id 3 and sent back through replaceButtons is
    // stored under a new one.
    data.remove(QStringLiteral("id"));
    auto q = m_db.exec(QStringLiteral("INSERT INTO menu_buttons(menu_id, permission_code, data) VALUES(?,?,?)"),
                       {menuId, code, compactJson(QJsonDocument(data))});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

Outcome<void> MenuRepository::replaceButtons(const QJsonArray &buttons)
{
    // Status carries just a text, so the ApiError of a refused button is kept out here and
    // returned unchanged; otherwise a validation error would reach the caller as a storage error.
    Outcome<void> added;
    const Status saved = m_db.transaction([&]() -> Status {
        if (auto cleared = m_db.exec(QStringLiteral("DELETE FROM menu_buttons")); !cleared)
            return Status::failure(cleared.error());
        // An element that is not an object becomes an empty one, fails the menuId check and so
        // undoes the DELETE as well. An empty array leaves the table empty.
        for (const QJsonValue &button : buttons) {
            added = addButton(button.toObject());
            if (!added)
                return Status::failure(added.error().message);
        }
        return {};
    });
    if (!added)
        return added;
    return saved ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(saved.error()));
}

Outcome<void> MenuRepository::removeButton(const QString &id)
{
    // The id is bound as text; SQLite converts it for the INTEGER column, so "12" finds row 12
    // while "abc" matches nothing and ends as not found.
    auto q = m_db.exec(QStringLiteral("DELETE FROM menu_buttons WHERE id = ?"), {id});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<void>::failure(ApiError::notFound(QStringLiteral("Button")));
    return {};
}

QJsonObject MenuRepository::labels(const QString &locale)
{
    // A locale without stored labels gives an empty text, which parses to an empty object.
    return QJsonDocument::fromJson(m_db.setting(labelsKey(locale)).toString().toUtf8()).object();
}

Status MenuRepository::setLabels(const QString &locale, const QJsonObject &labels)
{
    return m_db.setSetting(labelsKey(locale), compactJson(QJsonDocument(labels)));
}

} // namespace velmora::server
