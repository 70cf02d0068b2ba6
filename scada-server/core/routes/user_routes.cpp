/*
 * Serves the endpoints for user accounts and for positions. UserHandlers puts AccessRules between
 * the request and UserRepository: the caller must be allowed to manage the target user or assign
 * the role before anything is written. It also keeps at least one enabled administrator by testing
 * for the last one before an account is disabled or given another role. Sessions are revoked after
 * a successful save that disables the account or sets a password. PositionHandlers is a thinner
 * layer that checks the fields and passes them to PositionRepository.
 */
#include "scada-server/core/routes/user_routes.h"

#include "scada-server/core/access/access_rules.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/server_context.h"
#include "scada-server/core/store/position_repository.h"
#include "scada-server/core/store/user_repository.h"

#include <QRegularExpression>

#include <memory>

namespace velmora::server {

namespace {
const QString USER_VIEW = QStringLiteral("system:user:view");
const QString USER_CREATE = QStringLiteral("system:user:create");
const QString USER_EDIT = QStringLiteral("system:user:edit");
const QString USER_DELETE = QStringLiteral("system:user:delete");
const QString LAST_ADMIN = QStringLiteral("The last administrator cannot be disabled");

// Reads a positive id from the path. "12" gives 12, while "0", "-3" and "12x" give a 400 such as
// "Invalid id". The name must match the placeholder in the route, which is "id" on some routes and
// "userId" on others.
Outcome<qint64> idParam(const ApiCall &call, const QString &name)
{
    bool ok = false;
    const qint64 id = call.param(name).toLongLong(&ok);
    if (!ok || id <= 0)
        return Outcome<qint64>::failure(ApiError::badRequest(QStringLiteral("Invalid %1").arg(name)));
    return id;
}

// Length is the only rule, counted in UTF-16 units: 7 are refused and 8 pass. The text is not
// trimmed, so spaces count too.
Outcome<void> checkPassword(const QString &password)
{
    if (password.size() < 8)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("Password must be at least 8 characters"), QStringLiteral("password")));
    return {};
}

// A JSON number as an id; anything else (null, missing) stores no id.
QVariant optionalId(const QJsonValue &value)
{
    return value.isDouble() ? QVariant(value.toInteger()) : QVariant();
}

// Handlers that act on an existing account first parse the id, then ask canManageUser, and only
// then read a body. A caller without the right thus gets the refusal even if the body is faulty.
class UserHandlers
{
public:
    UserHandlers(ServerContext &context, UserRepository &accounts) :
        m_context(context),
        m_accounts(accounts),
        m_rules(context.db)
    {
    }

    HttpResponse list(ApiCall &call)
    {
        const Pagination page = pageRequest(call);
        // The repository returns only the ids of this page, together with the total number of
        // matches. The profiles are then loaded one by one.
        Outcome<QPair<QList<qint64>, qint64>> found = m_accounts.find(call.query(QStringLiteral("keyword")), page);
        if (!found)
            return found.error().toResponse();
        Pagination result = page;
        result.total = found.value().second;
        QJsonArray users;
        for (qint64 id : found.value().first) {
            // An id whose profile cannot be loaded is left out instead of failing the whole list,
            // so a page may hold fewer users than ids found. The total is not reduced.
            if (Outcome<QJsonObject> profile = m_context.users.profile(id))
                users.append(profile.value());
        }
        return apiPaged(users, result);
    }

    // Checks the format of name and password, then the right to assign the role, then whether the
    // name is taken. The password is hashed only once all of these have passed.
    HttpResponse create(ApiCall &call)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            // Compiled once and reused by later calls. "ana.k" passes; "ab" is too short and "ana
            // k" contains a space.
            static const QRegularExpression userPattern(QStringLiteral("^[A-Za-z0-9_.@-]{3,64}$"));
            const QString username = body.value(QStringLiteral("username")).toString().trimmed();
            const QString password = body.value(QStringLiteral("password")).toString();
            if (!userPattern.match(username).hasMatch())
                return ApiError::validation(QStringLiteral("Username must be 3 to 64 letters, digits or _ . @ -"),
                                            QStringLiteral("username"))
                    .toResponse();
            if (Outcome<void> strong = checkPassword(password); !strong)
                return strong.error().toResponse();
            // Without a role the account can sign in but do nothing until one is given.
            const QJsonValue role = body.value(QStringLiteral("roleId"));
            // A missing and a null roleId both mean no role, in line with what optionalId stores
            // for them, so there is nothing to check. Any other value must pass canAssignRole.
            if (!role.isNull() && !role.isUndefined()) {
                if (Outcome<void> allowed = m_rules.canAssignRole(*call.identity, role.toInteger()); !allowed)
                    return allowed.error().toResponse();
            }
            if (m_context.users.findByName(username))
                return ApiError::conflict(QStringLiteral("Username already exists")).toResponse();
            // Only the hash is handed to the repository, never the password itself. Long e-mail
            // addresses and display names are cut to 256 and 128 units rather than refused.
            Outcome<qint64> id = m_accounts.create(
                {username, m_context.hasher.hash(password), body.value(QStringLiteral("email")).toString().left(256),
                 body.value(QStringLiteral("displayName")).toString().left(128), optionalId(role),
                 optionalId(body.value(QStringLiteral("positionId")))});
            if (!id)
                return id.error().toResponse();
            m_rules.audit(*call.identity, QStringLiteral("user-created"), username, {}, m_context.clock());
            return respond(m_context.users.profile(id.value()));
        });
    }

    // A partial update: e-mail, display name and the enabled flag keep their stored values when
    // the body lacks them or gives another JSON type. The role is not read here; it changes
    // through setRole, which has its own checks.
    HttpResponse update(ApiCall &call)
    {
        Outcome<qint64> id = idParam(call, QStringLiteral("id"));
        if (!id)
            return id.error().toResponse();
        if (Outcome<void> allowed = m_rules.canManageUser(*call.identity, id.value()); !allowed)
            return allowed.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            Outcome<QJsonObject> current = m_context.users.profile(id.value());
            if (!current)
                return current.error().toResponse();
            const QJsonObject &user = current.value();
            const bool enabled =
                body.value(QStringLiteral("enabled")).toBool(user.value(QStringLiteral("enabled")).toBool());
            // Disabling is possible through this route as well as through disable, so the test for
            // the last administrator is needed in both places.
            if (!enabled && m_rules.isLastAdministrator(id.value()))
                return ApiError::conflict(LAST_ADMIN).toResponse();
            const QString password = body.value(QStringLiteral("password")).toString();
            // A missing or empty password means "leave it unchanged", so the length check applies
            // only when there is text.
            if (!password.isEmpty()) {
                if (Outcome<void> strong = checkPassword(password); !strong)
                    return strong.error().toResponse();
            }
            // Without a new password an empty QString goes in place of the hash. Hashing the empty
            // text instead would produce a real hash and look like a password change.
            Outcome<void> saved = m_accounts.update(
                id.value(),
                body.value(QStringLiteral("email")).toString(user.value(QStringLiteral("email")).toString()).left(256),
                body.value(QStringLiteral("displayName"))
                    .toString(user.value(QStringLiteral("displayName")).toString())
                    .left(128),
                enabled, password.isEmpty() ? QString() : m_context.hasher.hash(password));
            if (!saved)
                return saved.error().toResponse();
            // Log-ins made before the account was disabled or its password changed must not go on
            // working. This runs after the save, so a failed update leaves the sessions alone. A
            // change of e-mail or display name does not log the user out.
            if (!enabled || !password.isEmpty())
                m_context.sessions.revokeAllFor(id.value());
            return respond(m_context.users.profile(id.value()));
        });
    }

    // Bound to DELETE, yet the account is disabled and not removed. The order matters: own
    // account, right to manage, last administrator, then the write, the session revocation and the
    // audit entry.
    HttpResponse disable(ApiCall &call)
    {
        Outcome<qint64> id = idParam(call, QStringLiteral("id"));
        if (!id)
            return id.error().toResponse();
        // Compared by id before the other rules, so callers get this message for their own account
        // whatever rights they hold.
        if (id.value() == call.identity->userId)
            return ApiError::conflict(QStringLiteral("You cannot disable your own account")).toResponse();
        if (Outcome<void> allowed = m_rules.canManageUser(*call.identity, id.value()); !allowed)
            return allowed.error().toResponse();
        if (m_rules.isLastAdministrator(id.value()))
            return ApiError::conflict(LAST_ADMIN).toResponse();
        if (Outcome<void> disabled = m_accounts.disable(id.value()); !disabled)
            return disabled.error().toResponse();
        m_context.sessions.revokeAllFor(id.value());
        m_rules.audit(*call.identity, QStringLiteral("user-disabled"), call.param(QStringLiteral("id")), {},
                      m_context.clock());
        return apiOk(QJsonValue(), QStringLiteral("User disabled"));
    }

    // Needs two permissions from the rules: canManageUser for the target account and canAssignRole
    // for the new role. Passing one says nothing about the other.
    HttpResponse setRole(ApiCall &call)
    {
        Outcome<qint64> id = idParam(call, QStringLiteral("userId"));
        if (!id)
            return id.error().toResponse();
        if (Outcome<void> allowed = m_rules.canManageUser(*call.identity, id.value()); !allowed)
            return allowed.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            // A roleId that is missing or not a number is read as 0, and the rules and the
            // repository then work with that value.
            const qint64 roleId = body.value(QStringLiteral("roleId")).toInteger();
            if (Outcome<void> allowed = m_rules.canAssignRole(*call.identity, roleId); !allowed)
                return allowed.error().toResponse();
            // The last administrator may move to another role only if that role also contains
            // "*:*". A role with just "system:user:view" is answered with a conflict.
            if (m_rules.isLastAdministrator(id.value()) && !grantsEverything(roleId))
                return ApiError::conflict(QStringLiteral("The last administrator keeps an administrator role"))
                    .toResponse();
            if (Outcome<void> changed = m_accounts.setRole(id.value(), roleId); !changed)
                return changed.error().toResponse();
            m_rules.audit(*call.identity, QStringLiteral("user-role-changed"), call.param(QStringLiteral("userId")),
                          QString::number(roleId), m_context.clock());
            return respond(m_context.users.profile(id.value()));
        });
    }

    // Uses optionalId, so null or a missing positionId leaves the user without a position. Unlike
    // a role, a position needs no right of its own to be assigned, only the right to manage the
    // user.
    HttpResponse setPosition(ApiCall &call)
    {
        Outcome<qint64> id = idParam(call, QStringLiteral("userId"));
        if (!id)
            return id.error().toResponse();
        if (Outcome<void> allowed = m_rules.canManageUser(*call.identity, id.value()); !allowed)
            return allowed.error().toResponse();
        return withJsonBody(call, [&](const QJsonObject &body) {
            if (Outcome<void> changed = m_accounts.setPosition(id.value(),
                                                               optionalId(body.value(QStringLiteral("positionId"))));
                !changed)
                return changed.error().toResponse();
            return respond(m_context.users.profile(id.value()));
        });
    }

private:
    // Looks for the exact entry "*:*" in the role's permission list; a long list of single
    // permissions does not count. A role that cannot be loaded counts as not granting everything,
    // which makes setRole refuse it for the last administrator.
    bool grantsEverything(qint64 roleId)
    {
        Outcome<QJsonObject> role = m_context.users.role(roleId);
        return role && role.value().value(QStringLiteral("permissions")).toArray().contains(QStringLiteral("*:*"));
    }

    ServerContext &m_context;
    UserRepository &m_accounts;
    AccessRules m_rules;
};

// Takes no context and no access rules, so access to positions rests on the permissions given with
// the routes. Ids are passed on as the text from the path, without idParam.
class PositionHandlers
{
public:
    explicit PositionHandlers(PositionRepository &positions) : m_positions(positions) {}

    HttpResponse list(ApiCall &) { return respond(m_positions.list()); }
    HttpResponse get(ApiCall &call) { return respond(m_positions.get(call.param(QStringLiteral("id")))); }
    HttpResponse create(ApiCall &call)
    {
        return withFields(call, [&](const PositionFields &fields) { return m_positions.create(fields); });
    }
    // Replaces the whole record, unlike the user update: a code or description missing from the
    // body becomes empty and a missing sortOrder becomes 0, so clients must send all the fields.
    HttpResponse update(ApiCall &call)
    {
        return withFields(call, [&](const PositionFields &fields) {
            return m_positions.update(call.param(QStringLiteral("id")), fields);
        });
    }
    HttpResponse remove(ApiCall &call)
    {
        Outcome<void> removed = m_positions.remove(call.param(QStringLiteral("id")));
        return removed ? apiOk() : removed.error().toResponse();
    }

private:
    // Shared by create and update, which differ only in the repository call passed as save. save
    // runs only after the name has passed, and its result, good or bad, becomes the response. "
    // Shift lead " is stored as "Shift lead"; a name of spaces alone is refused.
    template<typename F>
    static HttpResponse withFields(ApiCall &call, F &&save)
    {
        return withJsonBody(call, [&](const QJsonObject &body) {
            const QString name = body.value(QStringLiteral("name")).toString().trimmed();
            if (name.isEmpty() || name.size() > 128)
                return ApiError::validation(QStringLiteral("Position name is required"), QStringLiteral("name"))
                    .toResponse();
            return respond(save(PositionFields{name, body.value(QStringLiteral("code")).toString().left(64),
                                               body.value(QStringLiteral("description")).toString().left(1024),
                                               body.value(QStringLiteral("sortOrder")).toInt()}));
        });
    }

    PositionRepository &m_positions;
};
} // namespace

// The context and the repository are held by reference in the shared handlers, so they must live
// as long as the router can call these routes.
void addUserRoutes(ApiRouter &router, ServerContext &context, UserRepository &accounts)
{
    const auto handlers = std::make_shared<UserHandlers>(context, accounts);
    router.add("GET", QStringLiteral("/users"), RouteAccess::needs(USER_VIEW),
               bindHandler(handlers, &UserHandlers::list));
    router.add("POST", QStringLiteral("/users"), RouteAccess::needs(USER_CREATE),
               bindHandler(handlers, &UserHandlers::create));
    router.add("PATCH", QStringLiteral("/users/:id"), RouteAccess::needs(USER_EDIT),
               bindHandler(handlers, &UserHandlers::update));
    router.add("DELETE", QStringLiteral("/users/:id"), RouteAccess::needs(USER_DELETE),
               bindHandler(handlers, &UserHandlers::disable));
    // Role and position have their own paths, but ask for the same edit permission as the general
    // update. The finer rules are applied inside the handlers.
    router.add("PATCH", QStringLiteral("/users/:userId/role"), RouteAccess::needs(USER_EDIT),
               bindHandler(handlers, &UserHandlers::setRole));
    router.add("PATCH", QStringLiteral("/users/:userId/position"), RouteAccess::needs(USER_EDIT),
               bindHandler(handlers, &UserHandlers::setPosition));
}

// Reading, creating, editing and deleting each ask for their own permission, and both GET routes
// share the view one.
void addPositionRoutes(ApiRouter &router, PositionRepository &positions)
{
    const auto handlers = std::make_shared<PositionHandlers>(positions);
    router.add("GET", QStringLiteral("/positions"), RouteAccess::needs(QStringLiteral("system:position:view")),
               bindHandler(handlers, &PositionHandlers::list));
    router.add("GET", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:view")),
               bindHandler(handlers, &PositionHandlers::get));
    router.add("POST", QStringLiteral("/positions"), RouteAccess::needs(QStringLiteral("system:position:create")),
               bindHandler(handlers, &PositionHandlers::create));
    router.add("PUT", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:edit")),
               bindHandler(handlers, &PositionHandlers::update));
    router.add("DELETE", QStringLiteral("/positions/:id"), RouteAccess::needs(QStringLiteral("system:position:delete")),
               bindHandler(handlers, &PositionHandlers::remove));
}

} // namespace velmora::server
