#include "scada-server/core/routes/menu_routes.h"

#include "scada-server/core/access/access_catalog.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace velmora::server {

namespace {
const QString MENU_KEY = QStringLiteral("menu.tree");
const QString MENU_CONFIG = QStringLiteral("system:menu:config");
constexpr int MAX_MENU_DEPTH = 8;

QJsonArray loadTree(Database &db)
{
    const QVariant stored = db.setting(MENU_KEY);
    return stored.isValid() ? QJsonDocument::fromJson(stored.toString().toUtf8()).array() : defaultMenuTree();
}

Status storeTree(Database &db, const QJsonArray &tree)
{
    return db.setSetting(MENU_KEY, QString::fromUtf8(QJsonDocument(tree).toJson(QJsonDocument::Compact)));
}

// Checks ids (present, unique, short) and depth of a tree from a client.
Outcome<void> checkTree(const QJsonArray &tree, QStringList &seen, int depth = 0)
{
    if (depth > MAX_MENU_DEPTH)
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("Menu is nested too deeply")));
    for (const QJsonValue &v : tree) {
        const QJsonObject item = v.toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        if (!v.isObject() || id.isEmpty() || id.size() > 64)
            return Outcome<void>::failure(
                ApiError::validation(QStringLiteral("Every menu item needs an id of at most 64 characters")));
        if (seen.contains(id))
            return Outcome<void>::failure(ApiError::validation(QStringLiteral("Duplicate menu id \"%1\"").arg(id)));
        seen.append(id);
        if (Outcome<void> inner = checkTree(item.value(QStringLiteral("children")).toArray(), seen, depth + 1); !inner)
            return inner;
    }
    return {};
}

// Removes the item with `id`; returns it through `removed`.
bool removeItem(QJsonArray &tree, const QString &id, QJsonObject *removed)
{
    for (qsizetype i = 0; i < tree.size(); ++i) {
        QJsonObject item = tree[i].toObject();
        if (item.value(QStringLiteral("id")).toString() == id) {
            if (removed)
                *removed = item;
            tree.removeAt(i);
            return true;
        }
        QJsonArray children = item.value(QStringLiteral("children")).toArray();
        if (removeItem(children, id, removed)) {
            item.insert(QStringLiteral("children"), children);
            tree[i] = item;
            return true;
        }
    }
    return false;
}

bool insertItem(QJsonArray &tree, const QString &parentId, const QJsonObject &newItem)
{
    if (parentId.isEmpty()) {
        tree.append(newItem);
        return true;
    }
    for (qsizetype i = 0; i < tree.size(); ++i) {
        QJsonObject item = tree[i].toObject();
        QJsonArray children = item.value(QStringLiteral("children")).toArray();
        if (item.value(QStringLiteral("id")).toString() == parentId) {
            children.append(newItem);
        } else if (!insertItem(children, parentId, newItem)) {
            continue;
        }
        item.insert(QStringLiteral("children"), children);
        tree[i] = item;
        return true;
    }
    return false;
}

HttpResponse saveTree(Database &db, const QJsonArray &tree)
{
    QStringList seen;
    if (Outcome<void> valid = checkTree(tree, seen); !valid)
        return valid.error().toResponse();
    if (Status saved = storeTree(db, tree); !saved)
        return ApiError::storage(saved.error()).toResponse();
    return apiOk(tree);
}

QJsonObject buttonJson(const QSqlQuery &q)
{
    QJsonObject button = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
    button.insert(QStringLiteral("id"), q.value(0).toLongLong());
    button.insert(QStringLiteral("menuId"), q.value(1).toString());
    button.insert(QStringLiteral("permissionCode"), q.value(2).toString());
    return button;
}

HttpResponse listButtons(Database &db, const QString &menuId)
{
    auto q =
        menuId.isEmpty()
            ? db.exec(QStringLiteral("SELECT id, menu_id, permission_code, data FROM menu_buttons ORDER BY id"))
            : db.exec(QStringLiteral(
                          "SELECT id, menu_id, permission_code, data FROM menu_buttons WHERE menu_id = ? ORDER BY id"),
                      {menuId});
    if (!q)
        return ApiError::storage(q.error()).toResponse();
    QJsonArray list;
    while (q.value().next())
        list.append(buttonJson(q.value()));
    return apiOk(list);
}

Outcome<void> insertButton(Database &db, const QJsonObject &button)
{
    const QString menuId = button.value(QStringLiteral("menuId")).toString();
    const QString code = button.value(QStringLiteral("permissionCode")).toString();
    if (menuId.isEmpty() || code.isEmpty() || code.size() > 64)
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("A button needs menuId and permissionCode")));
    QJsonObject data = button;
    data.remove(QStringLiteral("id"));
    auto q = db.exec(QStringLiteral("INSERT INTO menu_buttons(menu_id, permission_code, data) VALUES(?,?,?)"),
                     {menuId, code, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}
} // namespace

void addMenuRoutes(ApiRouter &router, ServerContext &context)
{
    Database *db = &context.db;

    router.add("GET", QStringLiteral("/system/menu"), RouteAccess::signedIn(),
               [db](ApiCall &) { return apiOk(loadTree(*db)); });
    router.add("PUT", QStringLiteral("/system/menu"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            return saveTree(*db, body.value(QStringLiteral("menus")).toArray());
        });
    });
    router.add("POST", QStringLiteral("/system/menu/item"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            QJsonArray tree = loadTree(*db);
            if (!insertItem(tree, body.value(QStringLiteral("parentId")).toString(),
                            body.value(QStringLiteral("item")).toObject()))
                return ApiError::notFound(QStringLiteral("Parent menu")).toResponse();
            return saveTree(*db, tree);
        });
    });
    router.add("PUT", QStringLiteral("/system/menu/item/:id"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            QJsonArray tree = loadTree(*db);
            QJsonObject old;
            if (!removeItem(tree, call.param(QStringLiteral("id")), &old))
                return ApiError::notFound(QStringLiteral("Menu item")).toResponse();
            QJsonObject item = body.value(QStringLiteral("item")).toObject();
            item.insert(QStringLiteral("id"), call.param(QStringLiteral("id")));
            if (!item.contains(QStringLiteral("children")) && old.contains(QStringLiteral("children")))
                item.insert(QStringLiteral("children"), old.value(QStringLiteral("children")));
            if (!insertItem(tree, body.value(QStringLiteral("parentId")).toString(), item))
                return ApiError::notFound(QStringLiteral("Parent menu")).toResponse();
            return saveTree(*db, tree);
        });
    });
    router.add("DELETE", QStringLiteral("/system/menu/:id"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        QJsonArray tree = loadTree(*db);
        if (!removeItem(tree, call.param(QStringLiteral("id")), nullptr))
            return ApiError::notFound(QStringLiteral("Menu item")).toResponse();
        return saveTree(*db, tree);
    });

    router.add("GET", QStringLiteral("/system/menu/buttons"), RouteAccess::signedIn(),
               [db](ApiCall &) { return listButtons(*db, {}); });
    router.add("GET", QStringLiteral("/system/menu/:menuId/buttons"), RouteAccess::signedIn(),
               [db](ApiCall &call) { return listButtons(*db, call.param(QStringLiteral("menuId"))); });
    router.add("POST", QStringLiteral("/system/menu/buttons"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<void> added = insertButton(*db, body);
            return added ? listButtons(*db, body.value(QStringLiteral("menuId")).toString())
                         : added.error().toResponse();
        });
    });
    router.add("PUT", QStringLiteral("/system/menu/buttons"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<void> result;
            const Status saved = db->transaction([&]() -> Status {
                if (auto cleared = db->exec(QStringLiteral("DELETE FROM menu_buttons")); !cleared)
                    return Status::failure(cleared.error());
                for (const QJsonValue &button : body.value(QStringLiteral("buttons")).toArray()) {
                    result = insertButton(*db, button.toObject());
                    if (!result)
                        return Status::failure(result.error().message);
                }
                return {};
            });
            if (!result)
                return result.error().toResponse();
            return saved ? listButtons(*db, {}) : ApiError::storage(saved.error()).toResponse();
        });
    });
    router.add("DELETE", QStringLiteral("/system/menu/buttons/:id"), RouteAccess::needs(MENU_CONFIG),
               [db](ApiCall &call) {
                   auto q = db->exec(QStringLiteral("DELETE FROM menu_buttons WHERE id = ?"),
                                     {call.param(QStringLiteral("id"))});
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   return q.value().numRowsAffected() > 0 ? apiOk()
                                                          : ApiError::notFound(QStringLiteral("Button")).toResponse();
               });

    router.add("GET", QStringLiteral("/system/menu/permissions/registry"), RouteAccess::signedIn(),
               [](ApiCall &) { return apiOk(permissionRegistry()); });

    router.add("GET", QStringLiteral("/system/menu/i18n/locales"), RouteAccess::signedIn(), [](ApiCall &) {
        return apiOk(QJsonArray{QStringLiteral("zh-CN"), QStringLiteral("en-US")});
    });
    router.add("GET", QStringLiteral("/system/menu/i18n"), RouteAccess::signedIn(), [db](ApiCall &call) {
        const QJsonObject all =
            QJsonDocument::fromJson(
                db->setting(QStringLiteral("menu.i18n.") + call.query(QStringLiteral("locale"))).toString().toUtf8())
                .object();
        const QString menuId = call.query(QStringLiteral("menuId"));
        return apiOk(menuId.isEmpty() ? QJsonValue(all) : all.value(menuId));
    });
    router.add("PUT", QStringLiteral("/system/menu/i18n/items"), RouteAccess::needs(MENU_CONFIG), [db](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString locale = body.value(QStringLiteral("locale")).toString();
            if (locale != QLatin1String("zh-CN") && locale != QLatin1String("en-US"))
                return ApiError::validation(QStringLiteral("Unknown locale"), QStringLiteral("locale")).toResponse();
            const QString key = QStringLiteral("menu.i18n.") + locale;
            QJsonObject all = QJsonDocument::fromJson(db->setting(key).toString().toUtf8()).object();
            all.insert(body.value(QStringLiteral("menuId")).toString(), body.value(QStringLiteral("items")));
            const Status saved = db->setSetting(key,
                                                QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
            return saved ? apiOk(all) : ApiError::storage(saved.error()).toResponse();
        });
    });
    router.add("POST", QStringLiteral("/system/menu/i18n/sync"), RouteAccess::needs(MENU_CONFIG),
               [](ApiCall &) { return apiOk(); });
}

} // namespace velmora::server
