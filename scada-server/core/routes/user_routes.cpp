#include "scada-server/core/routes/user_routes.h"

#include "scada-server/core/access/access_rules.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>

namespace velmora::server {

namespace {
const QString USER_VIEW = QStringLiteral("system:user:view");
const QString USER_CREATE = QStringLiteral("system:user:create");
const QString USER_EDIT = QStringLiteral("system:user:edit");
const QString USER_DELETE = QStringLiteral("system:user:delete");

Outcome<qint64> idParam(const ApiCall &call, const QString &name)
{
    bool ok = false;
    const qint64 id = call.param(name).toLongLong(&ok);
    if (!ok || id <= 0)
        return Outcome<long long int>::failure(ApiError::badRequest(QStringLiteral("Invalid %1").arg(name)));
    return id;
}

QJsonObject positionJson(const QSqlQuery &q)
{
    return {{QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("name"), q.value(1).toString()},
            {QStringLiteral("code"), q.value(2).toString()},
            {QStringLiteral("description"), q.value(3).toString()},
            {QStringLiteral("sortOrder"), q.value(4).toInt()},
            {QStringLiteral("createdAt"), q.value(5).toLongLong()},
            {QStringLiteral("updatedAt"), q.value(6).toLongLong()}};
}

void addPositionRoutes(ApiRouter &router, ServerContext *ctx)
{
    const QString select = QStringLiteral(
        "SELECT id, name, code, description, sort_order, created_at, updated_at FROM positions");
    router.add("GET", QStringLiteral("/positions"), RouteAccess::needs(QStringLiteral("system:position:view")),
               [ctx, select](ApiCall &) {
                   auto q = ctx->db.exec(select + QStringLiteral(" ORDER BY sort_order, id"));
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   QJsonArray list;
                   while (q.value().next())
                       list.append(positionJson(q.value()));
                   return apiOk(list);
               });
    router.add("GET", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:view")),
               [ctx, select](ApiCall &call) {
                   auto q = ctx->db.exec(select + QStringLiteral(" WHERE id = ?"), {call.param(QStringLiteral("id"))});
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   return q.value().next() ? apiOk(positionJson(q.value()))
                                           : ApiError::notFound(QStringLiteral("Position")).toResponse();
               });
    auto save = [ctx, select](ApiCall &call, bool create) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString name = body.value(QStringLiteral("name")).toString().trimmed();
            if (name.isEmpty() || name.size() > 128)
                return ApiError::validation(QStringLiteral("Position name is required"), QStringLiteral("name"))
                    .toResponse();
            const QVariantList values{name, body.value(QStringLiteral("code")).toString().left(64),
                                      body.value(QStringLiteral("description")).toString().left(1024),
                                      body.value(QStringLiteral("sortOrder")).toInt(), ctx->clock()};
            Result<QSqlQuery> done =
                create ? ctx->db.exec(QStringLiteral("INSERT INTO positions(name, code, description, sort_order, "
                                                     "updated_at, created_at) VALUES(?,?,?,?,?,?)"),
                                      values + QVariantList{ctx->clock()})
                       : ctx->db.exec(QStringLiteral("UPDATE positions SET name = ?, code = ?, description = ?, "
                                                     "sort_order = ?, updated_at = ? WHERE id = ?"),
                                      values + QVariantList{call.param(QStringLiteral("id"))});
            if (!done)
                return ApiError::storage(done.error()).toResponse();
            const QVariant id = create ? done.value().lastInsertId() : QVariant(call.param(QStringLiteral("id")));
            auto q = ctx->db.exec(select + QStringLiteral(" WHERE id = ?"), {id});
            if (!q || !q.value().next())
                return ApiError::notFound(QStringLiteral("Position")).toResponse();
            return apiOk(positionJson(q.value()));
        });
    };
    router.add("POST", QStringLiteral("/positions"), RouteAccess::needs(QStringLiteral("system:position:create")),
               [save](ApiCall &call) { return save(call, true); });
    router.add("PUT", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:edit")),
               [save](ApiCall &call) { return save(call, false); });
    router.add("DELETE", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:delete")),
               [ctx](ApiCall &call) {
                   auto q = ctx->db.exec(QStringLiteral("DELETE FROM positions WHERE id = ?"),
                                         {call.param(QStringLiteral("id"))});
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   return q.value().numRowsAffected() > 0 ? apiOk()
                                                          : ApiError::notFound(QStringLiteral("Position")).toResponse();
               });
}
} // namespace

void addUserRoutes(ApiRouter &router, ServerContext &context)
{
    ServerContext *ctx = &context;
    auto rules = std::make_shared<AccessRules>(context.db);

    router.add("GET", QStringLiteral("/users"), RouteAccess::needs(USER_VIEW), [ctx](ApiCall &call) {
        const Pagination page = pageRequest(call);
        const QString keyword = QLatin1Char('%') + call.query(QStringLiteral("keyword")) + QLatin1Char('%');
        const QString where = QStringLiteral(" WHERE username LIKE ? OR display_name LIKE ? OR email LIKE ?");
        auto count = ctx->db.exec(QStringLiteral("SELECT COUNT(*) FROM users") + where, {keyword, keyword, keyword});
        auto ids = ctx->db.exec(QStringLiteral("SELECT id FROM users") + where
                                    + QStringLiteral(" ORDER BY id LIMIT ? OFFSET ?"),
                                {keyword, keyword, keyword, page.pageSize, (page.page - 1) * page.pageSize});
        if (!count || !ids)
            return ApiError::storage(count ? ids.error() : count.error()).toResponse();
        Pagination result = page;
        result.total = count.value().next() ? count.value().value(0).toLongLong() : 0;
        QJsonArray list;
        while (ids.value().next()) {
            if (Outcome<QJsonObject> profile = ctx->users.profile(ids.value().value(0).toLongLong()))
                list.append(profile.value());
        }
        return apiPaged(list, result);
    });

    router.add("POST", QStringLiteral("/users"), RouteAccess::needs(USER_CREATE), [ctx, rules](ApiCall &call) {
        return withJsonBody(call, [&](const QJsonObject &body) {
            static const QRegularExpression userPattern(QStringLiteral("^[A-Za-z0-9_.@-]{3,64}$"));
            const QString username = body.value(QStringLiteral("username")).toString().trimmed();
            const QString password = body.value(QStringLiteral("password")).toString();
            if (!userPattern.match(username).hasMatch())
                return ApiError::validation(QStringLiteral("Username must be 3 to 64 letters, digits or _ . @ -"),
                                            QStringLiteral("username"))
                    .toResponse();
            if (password.size() < 8)
                return ApiError::validation(QStringLiteral("Password must be at least 8 characters"),
                                            QStringLiteral("password"))
                    .toResponse();
            // Without a role the account can sign in but do nothing until one is given.
            const QJsonValue role = body.value(QStringLiteral("roleId"));
            if (!role.isNull() && !role.isUndefined()) {
                if (Outcome<void> allowed = rules->canAssignRole(*call.identity, role.toInteger()); !allowed)
                    return allowed.error().toResponse();
            }
            if (ctx->users.findByName(username))
                return ApiError::conflict(QStringLiteral("Username already exists")).toResponse();
            const QJsonValue position = body.value(QStringLiteral("positionId"));
            auto inserted = ctx->db.exec(
                QStringLiteral("INSERT INTO users(username, password_hash, email, display_name, role_id, position_id, "
                               "enabled, created_at, updated_at) VALUES(?,?,?,?,?,?,1,?,?)"),
                {username, ctx->hasher.hash(password), body.value(QStringLiteral("email")).toString().left(256),
                 body.value(QStringLiteral("displayName")).toString().left(128),
                 role.isDouble() ? QVariant(role.toInteger()) : QVariant(),
                 position.isDouble() ? QVariant(position.toInteger()) : QVariant(), ctx->clock(), ctx->clock()});
            if (!inserted)
                return ApiError::validation(QStringLiteral("Invalid role or position")).toResponse();
            const qint64 id = inserted.value().lastInsertId().toLongLong(); // before any other insert
            rules->audit(*call.identity, QStringLiteral("user-created"), username, {}, ctx->clock());
            return respond(ctx->users.profile(id));
        });
    });

    router.add("PATCH", QStringLiteral("/users/:id"), RouteAccess::needs(USER_EDIT), [ctx, rules](ApiCall &call) {
        Outcome<qint64> id = idParam(call, QStringLiteral("id"));
        if (!id)
            return id.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<QJsonObject> current = ctx->users.profile(id.value());
            if (!current)
                return current.error().toResponse();
            const bool enabled =
                body.value(QStringLiteral("enabled")).toBool(current.value().value(QStringLiteral("enabled")).toBool());
            if (!enabled && rules->isLastAdministrator(id.value()))
                return ApiError::conflict(QStringLiteral("The last administrator cannot be disabled")).toResponse();
            const QString password = body.value(QStringLiteral("password")).toString();
            if (!password.isEmpty() && password.size() < 8)
                return ApiError::validation(QStringLiteral("Password must be at least 8 characters"),
                                            QStringLiteral("password"))
                    .toResponse();
            const Status saved = ctx->db.transaction([&]() -> Status {
                auto q = ctx->db.exec(QStringLiteral("UPDATE users SET email = ?, display_name = ?, enabled = ?, "
                                                     "updated_at = ? WHERE id = ?"),
                                      {body.value(QStringLiteral("email"))
                                           .toString(current.value().value(QStringLiteral("email")).toString())
                                           .left(256),
                                       body.value(QStringLiteral("displayName"))
                                           .toString(current.value().value(QStringLiteral("displayName")).toString())
                                           .left(128),
                                       enabled, ctx->clock(), id.value()});
                if (q && !password.isEmpty())
                    q = ctx->db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                                     {ctx->hasher.hash(password), id.value()});
                return q ? Status() : Status::failure(q.error());
            });
            if (!saved)
                return ApiError::storage(saved.error()).toResponse();
            if (!enabled || !password.isEmpty())
                ctx->sessions.revokeAllFor(id.value());
            return respond(ctx->users.profile(id.value()));
        });
    });

    router.add("DELETE", QStringLiteral("/users/:id"), RouteAccess::needs(USER_DELETE), [ctx, rules](ApiCall &call) {
        Outcome<qint64> id = idParam(call, QStringLiteral("id"));
        if (!id)
            return id.error().toResponse();
        if (id.value() == call.identity->userId)
            return ApiError::conflict(QStringLiteral("You cannot disable your own account")).toResponse();
        if (rules->isLastAdministrator(id.value()))
            return ApiError::conflict(QStringLiteral("The last administrator cannot be disabled")).toResponse();
        auto q = ctx->db.exec(QStringLiteral("UPDATE users SET enabled = 0, updated_at = ? WHERE id = ?"),
                              {ctx->clock(), id.value()});
        if (!q)
            return ApiError::storage(q.error()).toResponse();
        if (q.value().numRowsAffected() == 0)
            return ApiError::notFound(QStringLiteral("User")).toResponse();
        ctx->sessions.revokeAllFor(id.value());
        rules->audit(*call.identity, QStringLiteral("user-disabled"), call.param(QStringLiteral("id")), {},
                     ctx->clock());
        return apiOk(QJsonValue(), QStringLiteral("User disabled"));
    });

    router.add(
        "PATCH", QStringLiteral("/users/:userId/role"), RouteAccess::needs(USER_EDIT), [ctx, rules](ApiCall &call) {
            Outcome<qint64> id = idParam(call, QStringLiteral("userId"));
            if (!id)
                return id.error().toResponse();
            return withJsonBody(call, [&](const QJsonObject &body) {
                const qint64 roleId = body.value(QStringLiteral("roleId")).toInteger();
                if (Outcome<void> allowed = rules->canAssignRole(*call.identity, roleId); !allowed)
                    return allowed.error().toResponse();
                if (rules->isLastAdministrator(id.value())) {
                    Outcome<QJsonObject> role = ctx->users.role(roleId);
                    if (!role
                        || !role.value().value(QStringLiteral("permissions")).toArray().contains(QStringLiteral("*:*")))
                        return ApiError::conflict(QStringLiteral("The last administrator keeps an administrator role"))
                            .toResponse();
                }
                auto q = ctx->db.exec(QStringLiteral("UPDATE users SET role_id = ?, updated_at = ? WHERE id = ?"),
                                      {roleId, ctx->clock(), id.value()});
                if (!q)
                    return ApiError::storage(q.error()).toResponse();
                if (q.value().numRowsAffected() == 0)
                    return ApiError::notFound(QStringLiteral("User")).toResponse();
                rules->audit(*call.identity, QStringLiteral("user-role-changed"), call.param(QStringLiteral("userId")),
                             QString::number(roleId), ctx->clock());
                return respond(ctx->users.profile(id.value()));
            });
        });

    router.add("PATCH", QStringLiteral("/users/:userId/position"), RouteAccess::needs(USER_EDIT), [ctx](ApiCall &call) {
        Outcome<qint64> id = idParam(call, QStringLiteral("userId"));
        if (!id)
            return id.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QJsonValue position = body.value(QStringLiteral("positionId"));
            auto q = ctx->db.exec(QStringLiteral("UPDATE users SET position_id = ?, updated_at = ? WHERE id = ?"),
                                  {position.isDouble() ? QVariant(position.toInteger()) : QVariant(), ctx->clock(),
                                   id.value()});
            if (!q)
                return ApiError::validation(QStringLiteral("Unknown position"), QStringLiteral("positionId"))
                    .toResponse();
            if (q.value().numRowsAffected() == 0)
                return ApiError::notFound(QStringLiteral("User")).toResponse();
            return respond(ctx->users.profile(id.value()));
        });
    });

    addPositionRoutes(router, ctx);
}

} // namespace velmora::server
