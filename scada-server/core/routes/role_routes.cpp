#include "scada-server/core/routes/role_routes.h"

#include "scada-server/core/access/access_rules.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>

namespace velmora::server {

namespace {
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QJsonArray grantList(const QJsonArray &input, const QString &idKey)
{
    QJsonArray out;
    for (const QJsonValue &v : input) {
        const QJsonObject entry = v.toObject();
        const QJsonValue id = entry.value(idKey);
        if (id.isString() || id.isDouble())
            out.append(
                QJsonObject{{idKey, id},
                            {QStringLiteral("permission"),
                             entry.value(QStringLiteral("permission")).toString(QStringLiteral("read")).left(32)}});
    }
    return out;
}
} // namespace

void addRoleRoutes(ApiRouter &router, ServerContext &context)
{
    ServerContext *ctx = &context;
    auto rules = std::make_shared<AccessRules>(context.db);
    const QString columns = QStringLiteral(
        "SELECT id, name, code, description, permissions, menu_ids, is_system, created_at, updated_at FROM roles");

    router.add("GET", QStringLiteral("/roles"), RouteAccess::needs(QStringLiteral("system:role:view")),
               [ctx, columns](ApiCall &) {
                   auto q = ctx->db.exec(columns + QStringLiteral(" ORDER BY id"));
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   QJsonArray list;
                   while (q.value().next())
                       list.append(UserDirectory::roleFromQuery(q.value()));
                   return apiOk(list);
               });

    router.add("GET", QStringLiteral("/roles/audit-logs"), RouteAccess::needs(QStringLiteral("system:operation_log")),
               [ctx](ApiCall &call) {
                   const Pagination page = pageRequest(call);
                   auto count = ctx->db.exec(QStringLiteral("SELECT COUNT(*) FROM permission_audit"));
                   auto q = ctx->db.exec(QStringLiteral(
                                             "SELECT id, at, actor, action, target, detail FROM permission_audit "
                                             "ORDER BY id DESC LIMIT ? OFFSET ?"),
                                         {page.pageSize, (page.page - 1) * page.pageSize});
                   if (!count || !q)
                       return ApiError::storage(q ? count.error() : q.error()).toResponse();
                   Pagination result = page;
                   result.total = count.value().next() ? count.value().value(0).toLongLong() : 0;
                   QJsonArray list;
                   while (q.value().next()) {
                       list.append(QJsonObject{{QStringLiteral("id"), q.value().value(0).toLongLong()},
                                               {QStringLiteral("at"), q.value().value(1).toLongLong()},
                                               {QStringLiteral("actor"), q.value().value(2).toString()},
                                               {QStringLiteral("action"), q.value().value(3).toString()},
                                               {QStringLiteral("target"), q.value().value(4).toString()},
                                               {QStringLiteral("detail"), q.value().value(5).toString()}});
                   }
                   return apiPaged(list, result);
               });

    // A user may read their own role (the client loads it after log-in).
    router.add("GET", QStringLiteral("/roles/:id"), RouteAccess::custom(QStringLiteral("system:role:view")),
               [ctx](ApiCall &call) {
                   const qint64 id = call.param(QStringLiteral("id")).toLongLong();
                   const std::optional<UserRecord> self = ctx->users.findById(call.identity->userId);
                   if (!call.isAllowed(QStringLiteral("system:role:view")) && (!self || self->roleId != id))
                       return ApiError::forbidden(QStringLiteral("system:role:view")).toResponse();
                   return respond(ctx->users.role(id));
               });

    router.add("POST", QStringLiteral("/roles"), RouteAccess::needs(QStringLiteral("system:role:create")),
               [ctx, rules](ApiCall &call) {
                   return withJsonBody(call, [&](const QJsonObject &body) {
                       static const QRegularExpression codePattern(QStringLiteral("^[a-z][a-z0-9_-]{1,31}$"));
                       const QString name = body.value(QStringLiteral("name")).toString().trimmed();
                       const QString code = body.value(QStringLiteral("code")).toString().trimmed();
                       if (name.isEmpty() || name.size() > 64)
                           return ApiError::validation(QStringLiteral("Role name is required"), QStringLiteral("name"))
                               .toResponse();
                       if (!codePattern.match(code).hasMatch())
                           return ApiError::validation(
                                      QStringLiteral("Role code must be 2 to 32 lower-case letters, digits, _ or -"),
                                      QStringLiteral("code"))
                               .toResponse();
                       const QStringList permissions = AccessRules::toStringList(
                           body.value(QStringLiteral("permissions")).toArray());
                       if (Outcome<void> allowed = AccessRules::canGrant(*call.identity, permissions); !allowed)
                           return allowed.error().toResponse();
                       if (ctx->users.roleIdByCode(code))
                           return ApiError::conflict(QStringLiteral("Role code already exists")).toResponse();
                       auto q = ctx->db.exec(
                           QStringLiteral("INSERT INTO roles(name, code, description, permissions, menu_ids, "
                                          "is_system, created_at, updated_at) VALUES(?,?,?,?,?,0,?,?)"),
                           {name, code, body.value(QStringLiteral("description")).toString().left(1024),
                            jsonText(QJsonArray::fromStringList(permissions)),
                            jsonText(QJsonArray::fromStringList(
                                AccessRules::toStringList(body.value(QStringLiteral("menuIds")).toArray()))),
                            ctx->clock(), ctx->clock()});
                       if (!q)
                           return ApiError::storage(q.error()).toResponse();
                       const qint64 id = q.value().lastInsertId().toLongLong(); // before any other insert
                       rules->audit(*call.identity, QStringLiteral("role-created"), code,
                                    permissions.join(QLatin1Char(',')), ctx->clock());
                       return respond(ctx->users.role(id));
                   });
               });

    router.add(
        "PUT", QStringLiteral("/roles/:id"), RouteAccess::needs(QStringLiteral("system:role:edit")),
        [ctx, rules](ApiCall &call) {
            const qint64 id = call.param(QStringLiteral("id")).toLongLong();
            Outcome<QJsonObject> current = ctx->users.role(id);
            if (!current)
                return current.error().toResponse();
            return withJsonBody(call, [&](const QJsonObject &body) {
                const QJsonObject &role = current.value();
                QStringList permissions = AccessRules::toStringList(
                    body.value(QStringLiteral("permissions"))
                        .toArray(role.value(QStringLiteral("permissions")).toArray()));
                // The shipped administrator role always keeps everything.
                if (role.value(QStringLiteral("code")).toString() == QLatin1String("admin"))
                    permissions = {QStringLiteral("*:*")};
                if (Outcome<void> allowed = AccessRules::canGrant(*call.identity, permissions); !allowed)
                    return allowed.error().toResponse();
                const QString name = body.value(QStringLiteral("name"))
                                         .toString(role.value(QStringLiteral("name")).toString())
                                         .trimmed();
                if (name.isEmpty() || name.size() > 64)
                    return ApiError::validation(QStringLiteral("Role name is required"), QStringLiteral("name"))
                        .toResponse();
                const QJsonArray menuIds =
                    body.value(QStringLiteral("menuIds")).toArray(role.value(QStringLiteral("menuIds")).toArray());
                auto q = ctx->db.exec(QStringLiteral("UPDATE roles SET name = ?, description = ?, permissions = ?, "
                                                     "menu_ids = ?, updated_at = ? WHERE id = ?"),
                                      {name,
                                       body.value(QStringLiteral("description"))
                                           .toString(role.value(QStringLiteral("description")).toString())
                                           .left(1024),
                                       jsonText(QJsonArray::fromStringList(permissions)),
                                       jsonText(QJsonArray::fromStringList(AccessRules::toStringList(menuIds))),
                                       ctx->clock(), id});
                if (!q)
                    return ApiError::storage(q.error()).toResponse();
                rules->audit(*call.identity, QStringLiteral("role-updated"),
                             role.value(QStringLiteral("code")).toString(), permissions.join(QLatin1Char(',')),
                             ctx->clock());
                return respond(ctx->users.role(id));
            });
        });

    router.add("DELETE", QStringLiteral("/roles/:id"), RouteAccess::needs(QStringLiteral("system:role:delete")),
               [ctx, rules](ApiCall &call) {
                   const qint64 id = call.param(QStringLiteral("id")).toLongLong();
                   Outcome<QJsonObject> role = ctx->users.role(id);
                   if (!role)
                       return role.error().toResponse();
                   if (role.value().value(QStringLiteral("isSystem")).toBool())
                       return ApiError::conflict(QStringLiteral("Shipped roles cannot be deleted")).toResponse();
                   auto inUse = ctx->db.exec(QStringLiteral("SELECT COUNT(*) FROM users WHERE role_id = ?"), {id});
                   if (!inUse || !inUse.value().next() || inUse.value().value(0).toInt() > 0)
                       return ApiError::conflict(QStringLiteral("The role is still assigned to users")).toResponse();
                   auto q = ctx->db.exec(QStringLiteral("DELETE FROM roles WHERE id = ?"), {id});
                   if (!q)
                       return ApiError::storage(q.error()).toResponse();
                   rules->audit(*call.identity, QStringLiteral("role-deleted"),
                                role.value().value(QStringLiteral("code")).toString(), {}, ctx->clock());
                   return apiOk();
               });

    // Project grants: the whole list is read and replaced at once.
    router.add("GET", QStringLiteral("/roles/:roleId/project-auths"),
               RouteAccess::needs(QStringLiteral("system:role:view")), [ctx](ApiCall &call) {
                   auto q = ctx->db.exec(QStringLiteral("SELECT project_auths FROM roles WHERE id = ?"),
                                         {call.param(QStringLiteral("roleId"))});
                   if (!q || !q.value().next())
                       return ApiError::notFound(QStringLiteral("Role")).toResponse();
                   return apiOk(QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).array());
               });
    router.add("PUT", QStringLiteral("/roles/:roleId/project-auths"),
               RouteAccess::needs(QStringLiteral("system:role:edit")), [ctx](ApiCall &call) {
                   const QJsonDocument doc = QJsonDocument::fromJson(call.request.body);
                   const QJsonArray input = doc.isArray() ? doc.array()
                                                          : doc.object().value(QStringLiteral("auths")).toArray();
                   if (!doc.isArray() && !doc.isObject())
                       return ApiError::badRequest(QStringLiteral("Body must be a JSON list of grants")).toResponse();
                   const QJsonArray grants = grantList(input, QStringLiteral("projectId"));
                   auto q = ctx->db.exec(QStringLiteral(
                                             "UPDATE roles SET project_auths = ?, updated_at = ? WHERE id = ?"),
                                         {jsonText(grants), ctx->clock(), call.param(QStringLiteral("roleId"))});
                   if (!q || q.value().numRowsAffected() == 0)
                       return ApiError::notFound(QStringLiteral("Role")).toResponse();
                   return apiOk(grants);
               });
    router.add("GET", QStringLiteral("/roles/:roleId/device-auths"),
               RouteAccess::needs(QStringLiteral("system:role:view")), [ctx](ApiCall &call) {
                   auto q = ctx->db.exec(QStringLiteral("SELECT device_auths FROM roles WHERE id = ?"),
                                         {call.param(QStringLiteral("roleId"))});
                   if (!q || !q.value().next())
                       return ApiError::notFound(QStringLiteral("Role")).toResponse();
                   const QJsonObject byProject =
                       QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).object();
                   return apiOk(byProject.value(call.query(QStringLiteral("projectId"))).toArray());
               });
    router.add("PUT", QStringLiteral("/roles/:roleId/device-auths"),
               RouteAccess::needs(QStringLiteral("system:role:edit")), [ctx](ApiCall &call) {
                   const QString projectId = call.query(QStringLiteral("projectId"));
                   const QJsonDocument doc = QJsonDocument::fromJson(call.request.body);
                   if (projectId.isEmpty() || (!doc.isArray() && !doc.isObject()))
                       return ApiError::badRequest(QStringLiteral("projectId and a JSON list of grants are required"))
                           .toResponse();
                   const QJsonArray input = doc.isArray() ? doc.array()
                                                          : doc.object().value(QStringLiteral("auths")).toArray();
                   QJsonArray grants;
                   const Status saved = ctx->db.transaction([&]() -> Status {
                       auto q = ctx->db.exec(QStringLiteral("SELECT device_auths FROM roles WHERE id = ?"),
                                             {call.param(QStringLiteral("roleId"))});
                       if (!q || !q.value().next())
                           return Status::failure(QStringLiteral("missing"));
                       QJsonObject byProject = QJsonDocument::fromJson(q.value().value(0).toString().toUtf8()).object();
                       grants = grantList(input, QStringLiteral("deviceId"));
                       byProject.insert(projectId, grants);
                       auto u = ctx->db.exec(QStringLiteral(
                                                 "UPDATE roles SET device_auths = ?, updated_at = ? WHERE id = ?"),
                                             {jsonText(byProject), ctx->clock(), call.param(QStringLiteral("roleId"))});
                       return u ? Status() : Status::failure(u.error());
                   });
                   return saved ? apiOk(grants) : ApiError::notFound(QStringLiteral("Role")).toResponse();
               });
}

} // namespace velmora::server
