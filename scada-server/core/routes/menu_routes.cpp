/*
 * Serves the system menu: its tree of items, the buttons that belong to menus, and their labels
 * per locale. Each change to the tree follows one path: load the whole tree, edit the copy in
 * memory, then have save() check and store it whole, so a refused edit leaves the stored tree as
 * it was. Buttons and labels go to the repository directly. Reading needs only a signed-in user,
 * while changes need the menu configuration permission.
 */
#include "scada-server/core/routes/menu_routes.h"

#include "scada-server/core/access/access_catalog.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/store/menu_repository.h"

#include <memory>

namespace velmora::server {

namespace {
const QString MENU_CONFIG = QStringLiteral("system:menu:config");
// Number of levels an item can sit on. The top level is checked at depth 0, and each item has its
// children checked one deeper even when it has none. An item on the eighth level (depth 7) leads
// to a check at depth 8, which passes; one on the ninth leads to depth 9 and is refused.
constexpr int MAX_MENU_DEPTH = 8;

// Checks ids (present, unique, short) and depth of a tree from a client.
Outcome<void> checkTree(const QJsonArray &tree, QStringList &seen, int depth = 0)
{
    if (depth > MAX_MENU_DEPTH)
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("Menu is nested too deeply")));
    for (const QJsonValue &v : tree) {
        const QJsonObject item = v.toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        // A value that is not an object, or an id that is missing or not a string, ends up as an
        // empty id and is refused here. The length is counted in UTF-16 units, as QString does.
        if (!v.isObject() || id.isEmpty() || id.size() > 64)
            return Outcome<void>::failure(
                ApiError::validation(QStringLiteral("Every menu item needs an id of at most 64 characters")));
        // `seen` is shared by the whole recursion, so an id must be unique in the entire tree, not
        // just among its siblings. Callers start with an empty list.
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
    // Searches depth first and stops at the first match. The item goes together with everything
    // below it.
    for (qsizetype i = 0; i < tree.size(); ++i) {
        QJsonObject item = tree[i].toObject();
        if (item.value(QStringLiteral("id")).toString() == id) {
            if (removed)
                *removed = item;
            // Shifts the later elements, which is harmless only because the loop is left at once.
            tree.removeAt(i);
            return true;
        }
        QJsonArray children = item.value(QStringLiteral("children")).toArray();
        if (removeItem(children, id, removed)) {
            // Qt's JSON values are copies, so the shortened child array has to be put back into
            // its item and the item into the tree, on each level up to the root. Without this the
            // removal would be lost.
            item.insert(QStringLiteral("children"), children);
            tree[i] = item;
            return true;
        }
    }
    return false;
}

// Appends `newItem` as the last child of the item with `parentId`, or at the top level when that
// is empty. Returns false, with the tree unchanged, if there is no such parent.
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
            // Neither this item nor its descendants are the parent, so its copy is dropped and the
            // next sibling is tried.
            continue;
        }
        // Reached both when this item is the parent and when the parent was found deeper down;
        // either way the changed copies must be written back level by level.
        item.insert(QStringLiteral("children"), children);
        tree[i] = item;
        return true;
    }
    return false;
}

HttpResponse notFound(const QString &what)
{
    return ApiError::notFound(what).toResponse();
}

class MenuHandlers
{
public:
    explicit MenuHandlers(MenuRepository &menus) : m_menus(menus) {}

    HttpResponse tree(ApiCall &) { return apiOk(m_menus.tree()); }

    HttpResponse replaceTree(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            return save(body.value(QStringLiteral("menus")).toArray());
        });
    }

    // The new item is not checked on its own: save() checks the tree that includes it, so a
    // missing or duplicate id is caught there.
    HttpResponse addItem(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            QJsonArray tree = m_menus.tree();
            if (!insertItem(tree, body.value(QStringLiteral("parentId")).toString(),
                            body.value(QStringLiteral("item")).toObject()))
                return notFound(QStringLiteral("Parent menu"));
            return save(tree);
        });
    }

    // Replaces an item, possibly under a new parent; it keeps its children unless new ones are sent.
    HttpResponse updateItem(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString id = call.param(QStringLiteral("id"));
            QJsonArray tree = m_menus.tree();
            QJsonObject old;
            // Removing before inserting keeps an item from ending up below itself. If x has the
            // child y and is to move under y, y has left the tree along with x, so the parent is
            // not found and nothing is saved.
            if (!removeItem(tree, id, &old))
                return notFound(QStringLiteral("Menu item"));
            QJsonObject item = body.value(QStringLiteral("item")).toObject();
            // The id in the path wins over one in the body, so an update cannot rename an item.
            item.insert(QStringLiteral("id"), id);
            // Only an absent `children` keeps the old ones; an empty array sent by the client
            // clears them.
            if (!item.contains(QStringLiteral("children")) && old.contains(QStringLiteral("children")))
                item.insert(QStringLiteral("children"), old.value(QStringLiteral("children")));
            // Insertion appends, so the item becomes the last of its siblings, and without a
            // parentId it lands on the top level.
            if (!insertItem(tree, body.value(QStringLiteral("parentId")).toString(), item))
                return notFound(QStringLiteral("Parent menu"));
            return save(tree);
        });
    }

    HttpResponse deleteItem(ApiCall &call)
    {
        QJsonArray tree = m_menus.tree();
        if (!removeItem(tree, call.param(QStringLiteral("id")), nullptr))
            return notFound(QStringLiteral("Menu item"));
        return save(tree);
    }

    HttpResponse allButtons(ApiCall &) { return respond(m_menus.buttons()); }
    HttpResponse buttonsOfMenu(ApiCall &call) { return respond(m_menus.buttons(call.param(QStringLiteral("menuId")))); }

    HttpResponse addButton(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<void> added = m_menus.addButton(body);
            // Answers with the buttons of the menu named in the body, read back after the change,
            // so the client need not ask again.
            return added ? respond(m_menus.buttons(body.value(QStringLiteral("menuId")).toString()))
                         : added.error().toResponse();
        });
    }

    HttpResponse replaceButtons(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<void> replaced = m_menus.replaceButtons(body.value(QStringLiteral("buttons")).toArray());
            return replaced ? respond(m_menus.buttons()) : replaced.error().toResponse();
        });
    }

    HttpResponse deleteButton(ApiCall &call)
    {
        Outcome<void> removed = m_menus.removeButton(call.param(QStringLiteral("id")));
        return removed ? apiOk() : removed.error().toResponse();
    }

    HttpResponse labels(ApiCall &call)
    {
        const QJsonObject all = m_menus.labels(call.query(QStringLiteral("locale")));
        const QString menuId = call.query(QStringLiteral("menuId"));
        // Without a menuId the reply holds the labels of all menus in the locale, otherwise just
        // that menu's entry. The explicit QJsonValue gives both branches the same type.
        return apiOk(menuId.isEmpty() ? QJsonValue(all) : all.value(menuId));
    }

    HttpResponse setLabels(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString locale = body.value(QStringLiteral("locale")).toString();
            // These two must match the list returned by the locales route below. A missing locale
            // reads as an empty string and is refused too.
            if (locale != QLatin1String("zh-CN") && locale != QLatin1String("en-US"))
                return ApiError::validation(QStringLiteral("Unknown locale"), QStringLiteral("locale")).toResponse();
            // Labels are saved as one object per locale, so the current one is loaded and a single
            // menu's entry replaced in it. Saving only the new entry would drop the labels of the
            // other menus.
            QJsonObject all = m_menus.labels(locale);
            all.insert(body.value(QStringLiteral("menuId")).toString(), body.value(QStringLiteral("items")));
            const Status saved = m_menus.setLabels(locale, all);
            return saved ? apiOk(all) : ApiError::storage(saved.error()).toResponse();
        });
    }

private:
    // The single way to store a tree: nothing is written unless the whole tree passes the check.
    // Replies with the saved tree, so the client sees the result of its edit.
    HttpResponse save(const QJsonArray &tree)
    {
        QStringList seen;
        if (Outcome<void> valid = checkTree(tree, seen); !valid)
            return valid.error().toResponse();
        if (Status saved = m_menus.setTree(tree); !saved)
            return ApiError::storage(saved.error()).toResponse();
        return apiOk(tree);
    }

    MenuRepository &m_menus;
};
} // namespace

void addMenuRoutes(ApiRouter &router, MenuRepository &menus)
{
    // The bound routes share this one object, which refers to `menus`; the repository must outlive
    // them.
    const auto handlers = std::make_shared<MenuHandlers>(menus);
    const RouteAccess config = RouteAccess::needs(MENU_CONFIG);
    const RouteAccess signedIn = RouteAccess::signedIn();

    router.add("GET", QStringLiteral("/system/menu"), signedIn, bindHandler(handlers, &MenuHandlers::tree));
    router.add("PUT", QStringLiteral("/system/menu"), config, bindHandler(handlers, &MenuHandlers::replaceTree));
    router.add("POST", QStringLiteral("/system/menu/item"), config, bindHandler(handlers, &MenuHandlers::addItem));
    router.add("PUT", QStringLiteral("/system/menu/item/:id"), config,
               bindHandler(handlers, &MenuHandlers::updateItem));
    router.add("DELETE", QStringLiteral("/system/menu/:id"), config, bindHandler(handlers, &MenuHandlers::deleteItem));

    router.add("GET", QStringLiteral("/system/menu/buttons"), signedIn,
               bindHandler(handlers, &MenuHandlers::allButtons));
    router.add("GET", QStringLiteral("/system/menu/:menuId/buttons"), signedIn,
               bindHandler(handlers, &MenuHandlers::buttonsOfMenu));
    router.add("POST", QStringLiteral("/system/menu/buttons"), config, bindHandler(handlers, &MenuHandlers::addButton));
    router.add("PUT", QStringLiteral("/system/menu/buttons"), config,
               bindHandler(handlers, &MenuHandlers::replaceButtons));
    router.add("DELETE", QStringLiteral("/system/menu/buttons/:id"), config,
               bindHandler(handlers, &MenuHandlers::deleteButton));

    router.add("GET", QStringLiteral("/system/menu/permissions/registry"), signedIn,
               [](ApiCall &) { return apiOk(permissionRegistry()); });
    router.add("GET", QStringLiteral("/system/menu/i18n/locales"), signedIn, [](ApiCall &) {
        return apiOk(QJsonArray{QStringLiteral("zh-CN"), QStringLiteral("en-US")});
    });
    router.add("GET", QStringLiteral("/system/menu/i18n"), signedIn, bindHandler(handlers, &MenuHandlers::labels));
    router.add("PUT", QStringLiteral("/system/menu/i18n/items"), config,
               bindHandler(handlers, &MenuHandlers::setLabels));
    router.add("POST", QStringLiteral("/system/menu/i18n/sync"), config, [](ApiCall &) { return apiOk(); });
}

} // namespace velmora::server
