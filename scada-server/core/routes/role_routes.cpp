/*
 * Serves the role endpoints: listing, reading, creating, editing and deleting roles, replacing
 * their project and device grants, and paging through the audit log. addRoleRoutes builds one
 * RoleHandlers object and binds its methods to paths, each with the permission the route asks for.
 * A writing handler cleans the body, checks it, calls RoleRepository and answers with what was
 * stored or accepted. Creating, updating and deleting a role also write an audit entry, and only
 * after the repository call has succeeded. Single roles are read back through context.users rather
 * than through the RoleRepository.
 */
#include "scada-server/core/routes/role_routes.h"

#include "scada-server/core/access/access_rules.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"
#include "scada-server/core/store/role_repository.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <memory>

namespace velmora::server {

namespace {
const QString ROLE_VIEW = QStringLiteral("system:role:view");
const QString ROLE_CREATE = QStringLiteral("system:role:create");
const QString ROLE_EDIT = QStringLiteral("system:role:edit");
const QString ROLE_DELETE = QStringLiteral("system:role:delete");
const QString AUDIT_VIEW = QStringLiteral("system:operation_log");

// Rebuilds client input so that only the id and the permission of each grant reach the repository.
// An entry that is no object, or whose id is neither string nor number, is dropped without an
// error. A permission that is missing or not a string becomes "read". With idKey "projectId",
// [{"projectId":7,"x":1},{"projectId":true}] comes out as [{"projectId":7,"permission":"read"}].
// Order and duplicates are kept.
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

// A body that is a list of grants, or an object holding it as "auths".
QJsonArray grantsOfBody(const QJsonDocument &doc)
{
    // An object without an "auths" array yields an empty list, not an error.
    return doc.isArray() ? doc.array() : doc.object().value(QStringLiteral("auths")).toArray();
}

HttpResponse roleNotFound()
{
    return ApiError::notFound(QStringLiteral("Role")).toResponse();
}

// Callers trim the name first, so one made only of spaces arrives here empty and is refused. The
// limit counts UTF-16 units, as QString::size does.
Outcome<void> checkRoleName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("Role name is required"), QStringLiteral("name")));
    return {};
}

// Holds references to the context and the repository, so both must outlive the routes bound to it.
// The access rules are its own object, built on the context's database.
class RoleHandlers
{
public:
    RoleHandlers(ServerContext &context, RoleRepository &roles) :
        m_context(context),
        m_roles(roles),
        m_rules(context.db)
    {
    }

    HttpResponse list(ApiCall &) { return respond(m_roles.list()); }

    HttpResponse auditLog(ApiCall &call)
    {
        const Pagination page = pageRequest(call);
        Outcome<QPair<QJsonArray, qint64>> entries = m_rules.auditLog(page);
        if (!entries)
            return entries.error().toResponse();
        // The requested page is echoed back with the total filled in, so the client can work out
        // how many pages there are.
        Pagination result = page;
        result.total = entries.value().second;
        return apiPaged(entries.value().first, result);
    }

    // A user may read their own role (the client loads it after log-in).
    HttpResponse get(ApiCall &call)
    {
        // An id that is not a number turns into 0 here, and the lookup then runs with 0.
        const qint64 id = call.param(QStringLiteral("id")).toLongLong();
        // The caller's role is taken from the stored account, not from the identity in the call.
        // The route is registered with custom access because this either-or test, view permission
        // or own role, has to be made here.
        const std::optional<UserRecord> self = m_context.users.findById(call.identity->userId);
        if (!call.isAllowed(ROLE_VIEW) && (!self || self->roleId != id))
            return ApiError::forbidden(ROLE_VIEW).toResponse();
        return respond(m_context.users.role(id));
    }

    // Checks run from cheap to costly: name and code format, then whether the caller may hand out
    // these permissions, then the lookup for a code already in use. Nothing is written until all
    // of them pass.
    HttpResponse create(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            // One letter followed by 1 to 31 further characters gives the 2 to 32 of the error
            // message: "ops-1" passes, while "a", "1ops" and "Ops" fail. Being static, the pattern
            // is built once and shared by later calls.
            static const QRegularExpression codePattern(QStringLiteral("^[a-z][a-z0-9_-]{1,31}$"));
            const RoleFields fields{body.value(QStringLiteral("name")).toString().trimmed(),
                                    body.value(QStringLiteral("description")).toString().left(1024),
                                    AccessRules::toStringList(body.value(QStringLiteral("permissions")).toArray()),
                                    AccessRules::toStringList(body.value(QStringLiteral("menuIds")).toArray())};
            const QString code = body.value(QStringLiteral("code")).toString().trimmed();
            if (Outcome<void> named = checkRoleName(fields.name); !named)
                return named.error().toResponse();
            if (!codePattern.match(code).hasMatch())
                return ApiError::validation(QStringLiteral(
                                                "Role code must be 2 to 32 lower-case letters, digits, _ or -"),
                                            QStringLiteral("code"))
                    .toResponse();
            // Keeps a caller from creating a role with permissions that AccessRules does not let
            // them grant.
            if (Outcome<void> allowed = AccessRules::canGrant(*call.identity, fields.permissions); !allowed)
                return allowed.error().toResponse();
            if (m_context.users.roleIdByCode(code))
                return ApiError::conflict(QStringLiteral("Role code already exists")).toResponse();
            Outcome<qint64> id = m_roles.create(code, fields);
            if (!id)
                return id.error().toResponse();
            m_rules.audit(*call.identity, QStringLiteral("role-created"), code,
                          fields.permissions.join(QLatin1Char(',')), m_context.clock());
            return respond(m_context.users.role(id.value()));
        });
    }

    // Works as a partial update: the stored role is loaded first, and a field that is missing or
    // has the wrong JSON type keeps its stored value. An empty "permissions" array is still an
    // array, so it clears the list instead of keeping it. The code is read from the stored role
    // and never from the body, so it cannot be changed here.
    HttpResponse update(ApiCall &call)
    {
        const qint64 id = call.param(QStringLiteral("id")).toLongLong();
        Outcome<QJsonObject> current = m_context.users.role(id);
        if (!current)
            return current.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QJsonObject &role = current.value();
            const QString code = role.value(QStringLiteral("code")).toString();
            RoleFields fields{
                body.value(QStringLiteral("name")).toString(role.value(QStringLiteral("name")).toString()).trimmed(),
                body.value(QStringLiteral("description"))
                    .toString(role.value(QStringLiteral("description")).toString())
                    .left(1024),
                AccessRules::toStringList(body.value(QStringLiteral("permissions"))
                                              .toArray(role.value(QStringLiteral("permissions")).toArray())),
                AccessRules::toStringList(
                    body.value(QStringLiteral("menuIds")).toArray(role.value(QStringLiteral("menuIds")).toArray()))};
            // The shipped administrator role always keeps everything.
            if (code == QLatin1String("admin"))
                fields.permissions = {QStringLiteral("*:*")};
            // This has to follow the replacement above, so that the check and the audit entry see
            // the permissions that will really be saved. For the admin role that is "*:*" whatever
            // the body holds.
            if (Outcome<void> allowed = AccessRules::canGrant(*call.identity, fields.permissions); !allowed)
                return allowed.error().toResponse();
            if (Outcome<void> named = checkRoleName(fields.name); !named)
                return named.error().toResponse();
            if (Outcome<void> saved = m_roles.update(id, fields); !saved)
                return saved.error().toResponse();
            m_rules.audit(*call.identity, QStringLiteral("role-updated"), code,
                          fields.permissions.join(QLatin1Char(',')), m_context.clock());
            return respond(m_context.users.role(id));
        });
    }

    // The role is loaded before anything else because its "isSystem" flag decides whether it may
    // go, and its code is needed for the audit entry once the row is gone.
    HttpResponse remove(ApiCall &call)
    {
        const qint64 id = call.param(QStringLiteral("id")).toLongLong();
        Outcome<QJsonObject> role = m_context.users.role(id);
        if (!role)
            return role.error().toResponse();
        if (role.value().value(QStringLiteral("isSystem")).toBool())
            return ApiError::conflict(QStringLiteral("Shipped roles cannot be deleted")).toResponse();
        // A role still in use is refused, so that deletion does not leave users pointing at a role
        // that no longer exists.
        if (m_roles.isAssigned(id))
            return ApiError::conflict(QStringLiteral("The role is still assigned to users")).toResponse();
        if (Outcome<void> removed = m_roles.remove(id); !removed)
            return removed.error().toResponse();
        m_rules.audit(*call.identity, QStringLiteral("role-deleted"),
                      role.value().value(QStringLiteral("code")).toString(), {}, m_context.clock());
        return apiOk();
    }

    // Project grants: the whole list is read and replaced at once.
    HttpResponse projectGrants(ApiCall &call)
    {
        const std::optional<QJsonArray> grants = m_roles.projectGrants(call.param(QStringLiteral("roleId")));
        return grants ? apiOk(*grants) : roleNotFound();
    }

    HttpResponse setProjectGrants(ApiCall &call)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(call.request.body);
        // A body that is not valid JSON parses to a null document, which is neither list nor
        // object, so it ends here as well.
        if (!doc.isArray() && !doc.isObject())
            return ApiError::badRequest(QStringLiteral("Body must be a JSON list of grants")).toResponse();
        const QJsonArray grants = grantList(grantsOfBody(doc), QStringLiteral("projectId"));
        // The reply holds the cleaned list, which can be shorter than the one sent. A false result
        // from the repository is answered as an unknown role.
        return m_roles.setProjectGrants(call.param(QStringLiteral("roleId")), grants) ? apiOk(grants) : roleNotFound();
    }

    HttpResponse deviceGrants(ApiCall &call)
    {
        const std::optional<QJsonObject> byProject = m_roles.deviceGrants(call.param(QStringLiteral("roleId")));
        // The repository returns the grants of all projects keyed by project id, and the query
        // picks one. A project without an entry gives an empty list; only an unknown role gives
        // 404.
        return byProject ? apiOk(byProject->value(call.query(QStringLiteral("projectId"))).toArray()) : roleNotFound();
    }

    // The role comes from the path and the project from the query string, so one call sets the
    // device grants of a single project. Without a projectId there is no key to store them under,
    // hence the 400.
    HttpResponse setDeviceGrants(ApiCall &call)
    {
        const QString projectId = call.query(QStringLiteral("projectId"));
        const QJsonDocument doc = QJsonDocument::fromJson(call.request.body);
        if (projectId.isEmpty() || (!doc.isArray() && !doc.isObject()))
            return ApiError::badRequest(QStringLiteral("projectId and a JSON list of grants are required"))
                .toResponse();
        const QJsonArray grants = grantList(grantsOfBody(doc), QStringLiteral("deviceId"));
        return m_roles.setDeviceGrants(call.param(QStringLiteral("roleId")), projectId, grants) ? apiOk(grants)
                                                                                                : roleNotFound();
    }

private:
    ServerContext &m_context;
    RoleRepository &m_roles;
    AccessRules m_rules;
};
} // namespace

void addRoleRoutes(ApiRouter &router, ServerContext &context, RoleRepository &roles)
{
    // The handlers are shared through a shared_ptr because the routes go on using them after this
    // function has returned.
    const auto handlers = std::make_shared<RoleHandlers>(context, roles);
    const QString oneRole = QStringLiteral("/roles/:roleId");

    router.add("GET", QStringLiteral("/roles"), RouteAccess::needs(ROLE_VIEW),
               bindHandler(handlers, &RoleHandlers::list));
    // This path also has the shape of "/roles/:id". Keep it registered ahead of that route, since
    // a router that takes the first match would otherwise read "audit-logs" as an id.
    router.add("GET", QStringLiteral("/roles/audit-logs"), RouteAccess::needs(AUDIT_VIEW),
               bindHandler(handlers, &RoleHandlers::auditLog));
    router.add("GET", QStringLiteral("/roles/:id"), RouteAccess::custom(ROLE_VIEW),
               bindHandler(handlers, &RoleHandlers::get));
    router.add("POST", QStringLiteral("/roles"), RouteAccess::needs(ROLE_CREATE),
               bindHandler(handlers, &RoleHandlers::create));
    router.add("PUT", QStringLiteral("/roles/:id"), RouteAccess::needs(ROLE_EDIT),
               bindHandler(handlers, &RoleHandlers::update));
    router.add("DELETE", QStringLiteral("/roles/:id"), RouteAccess::needs(ROLE_DELETE),
               bindHandler(handlers, &RoleHandlers::remove));
    // The grant routes name their parameter "roleId" while the routes above use "id". Each handler
    // asks for its parameter by that exact name, so path and handler must change together.
    router.add("GET", oneRole + QStringLiteral("/project-auths"), RouteAccess::needs(ROLE_VIEW),
               bindHandler(handlers, &RoleHandlers::projectGrants));
    router.add("PUT", oneRole + QStringLiteral("/project-auths"), RouteAccess::needs(ROLE_EDIT),
               bindHandler(handlers, &RoleHandlers::setProjectGrants));
    router.add("GET", oneRole + QStringLiteral("/device-auths"), RouteAccess::needs(ROLE_VIEW),
               bindHandler(handlers, &RoleHandlers::deviceGrants));
    router.add("PUT", oneRole + QStringLiteral("/device-auths"), RouteAccess::needs(ROLE_EDIT),
               bindHandler(handlers, &RoleHandlers::setDeviceGrants));
}

} // namespace velmora::server
