/*
 * Checks who may call which route, and what a caller with limited rights can do to other accounts.
 * One table of routes is run three times: without a token (401), with a token that holds no
 * permission (403), and with a token that holds just the listed permission (neither of the two).
 * The remaining tests each build users with chosen permissions and try to read, grant or take over
 * more than those allow. Users and roles are created while the server runs, so the order of steps
 * inside a test matters.
 */
#include "server_fixture.h"

namespace velmora::server::testing {
namespace {

// One request and the permission that guards it. A new guarded route needs one more row in the
// table below, and all three table tests then cover it.
struct GuardedRoute
{
    const char *method;
    const char *path;
    // Holding this code and no other must be enough to get past the access check.
    const char *permission;
    // Raw JSON, or an empty string for requests that carry no body.
    const char *body;
};

// Each route with the permission code its console view needs.
const GuardedRoute GUARDED[] = {
    {"GET", "/api/v1/projects", "project:view", ""},
    {"POST", "/api/v1/projects", "project:create", R"({"name":"P2"})"},
    {"PATCH", "/api/v1/projects/demo", "project:edit", R"({"name":"Renamed"})"},
    {"DELETE", "/api/v1/projects/demo", "project:delete", ""},
    {"PUT", "/api/v1/projects/default-config", "project:config", R"({"projectId":"demo"})"},
    {"GET", "/api/v1/projects/demo/pages/outline", "project:view", ""},
    {"GET", "/api/v1/projects/demo/pages/Overview", "project:view", ""},
    {"POST", "/api/v1/projects/demo/pages/save", "project:edit", R"({"pages":[{"name":"X","graphics":[]}]})"},
    {"PATCH", "/api/v1/projects/demo/pages/Overview/rename", "project:edit", R"({"newName":"Main"})"},
    {"DELETE", "/api/v1/projects/demo/pages/Overview", "project:edit", ""},
    {"POST", "/api/v1/projects/demo/pages/export", "project:view", ""},
    {"GET", "/api/v1/users", "system:user:view", ""},
    {"POST", "/api/v1/users", "system:user:create", R"({"username":"zed","password":"password-1"})"},
    {"GET", "/api/v1/roles", "system:role:view", ""},
    {"POST", "/api/v1/roles", "system:role:create", R"({"name":"R","code":"rr"})"},
    {"GET", "/api/v1/roles/audit-logs", "system:operation_log", ""},
    {"GET", "/api/v1/positions", "system:position:view", ""},
    {"POST", "/api/v1/positions", "system:position:create", R"({"name":"Operator"})"},
    {"PUT", "/api/v1/system/menu", "system:menu:config", R"({"menus":[]})"},
    {"POST", "/api/v1/system/menu/buttons", "system:menu:config",
     R"({"menuId":"projects","permissionCode":"project:create"})"},
    {"GET", "/api/v1/projects/demo/devices", "device:view", ""},
    {"GET", "/api/v1/projects/demo/devices/1", "device:view", ""},
    {"POST", "/api/v1/projects/demo/devices", "device:create",
     R"({"deviceCode":"pump9","deviceName":"Pump 9","driver":"virtual"})"},
    {"PATCH", "/api/v1/projects/demo/devices/1", "device:edit", R"({"deviceName":"Renamed"})"},
    {"POST", "/api/v1/projects/demo/devices/1/move", "device:edit", R"({"targetGroupId":null})"},
    {"DELETE", "/api/v1/projects/demo/devices/2", "device:delete", ""},
    {"POST", "/api/v1/projects/demo/devices/1/tags", "datatag:create", R"({"name":"Extra"})"},
    {"DELETE", "/api/v1/projects/demo/devices/3/tags/tank1.temperature", "datatag:delete", ""},
    {"GET", "/api/v1/projects/demo/devices/groups/tree", "device_group:view", ""},
    {"POST", "/api/v1/projects/demo/devices/groups", "device_group:create", R"({"name":"Area"})"},
    {"PATCH", "/api/v1/projects/demo/devices/groups/1", "device_group:edit", R"({"name":"Pumps"})"},
    {"DELETE", "/api/v1/projects/demo/devices/groups/3?confirm=true", "device_group:delete", ""},
    {"GET", "/api/v1/templates", "template:view", ""},
    {"POST", "/api/v1/templates", "template:create", R"({"name":"Valve"})"},
    {"POST", "/api/v1/templates/1/sync", "device:edit", "{}"},
    {"GET", "/api/v1/plugins", "plugin:view", ""},
    {"POST", "/api/v1/plugins/modbus_tcp/validate", "plugin:view", R"({"host":"10.0.0.5"})"},
};

class PermissionTest : public ServerFixture
{
protected:
    // No token is taken here, because the tests differ in who is calling; each one makes the
    // tokens it needs.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer();
    }
    HttpResult callRoute(const GuardedRoute &route, const QString &token)
    {
        return call(route.method, route.path, token, route.body);
    }
};

TEST_F(PermissionTest, EveryGuardedRouteNeedsAToken)
{
    for (const GuardedRoute &route : GUARDED) {
        // The empty token stands for a caller who is not logged in. The answer must be 401 with
        // AUTH_001, which keeps a missing login apart from a missing right (403 with AUTH_002).
        const HttpResult r = callRoute(route, {});
        EXPECT_EQ(r.status, 401) << route.method << ' ' << route.path;
        EXPECT_EQ(r.code(), QStringLiteral("AUTH_001"));
    }
}

TEST_F(PermissionTest, EveryGuardedRouteIsDeniedWithoutItsPermission)
{
    // One user serves for the whole table: every call is expected to be turned away, so no row can
    // change what the next one meets.
    const QString nobody = tokenWithPermissions(QStringLiteral("nobody"), {});
    for (const GuardedRoute &route : GUARDED) {
        const HttpResult r = callRoute(route, nobody);
        EXPECT_EQ(r.status, 403) << route.method << ' ' << route.path;
        EXPECT_EQ(r.code(), QStringLiteral("AUTH_002"));
    }
}

TEST_F(PermissionTest, ThePermissionAloneIsEnough)
{
    int index = 0;
    for (const GuardedRoute &route : GUARDED) {
        // Each row gets a user of its own, holder0, holder1 and so on, with exactly one
        // permission. A shared user would collect rights and could pass a row thanks to the code
        // of another.
        const QString token = tokenWithPermissions(QStringLiteral("holder%1").arg(index++),
                                                   {QString::fromLatin1(route.permission)});
        const HttpResult r = callRoute(route, token);
        // Just 401 and 403 are ruled out, since the test is about access and not about the
        // outcome. The rows run in table order on one server and see each other's changes: the
        // page Overview is renamed to Main before the row that deletes Overview, so a 404 there
        // would still pass.
        EXPECT_NE(r.status, 401) << route.method << ' ' << route.path;
        EXPECT_NE(r.status, 403) << route.method << ' ' << route.path << ' ' << r.body.toStdString();
    }
}

TEST_F(PermissionTest, ARoleIsReadableByItsOwnUsersOnly)
{
    // Vera holds project:view but not system:role:view, the code that the table lists for roles.
    // Her own role is readable all the same, while role 1, which is not hers, is refused.
    const QString viewer = tokenWithPermissions(QStringLiteral("vera"), {QStringLiteral("project:view")});
    const QJsonObject profile = call("GET", "/api/v1/users/profile", viewer).data().toObject();
    const QByteArray ownRole = QByteArray::number(profile.value(QStringLiteral("roleId")).toInteger());
    EXPECT_EQ(call("GET", "/api/v1/roles/" + ownRole, viewer).status, 200);
    EXPECT_EQ(call("GET", "/api/v1/roles/1", viewer).status, 403);
}

TEST_F(PermissionTest, NobodyGrantsMoreThanTheyHold)
{
    // The role:create code opens the route that creates roles, as the table test shows. The 403
    // below therefore comes from what is being handed out, not from a missing right to call the
    // route.
    const QString roleAdmin = tokenWithPermissions(QStringLiteral("roleadmin"), {QStringLiteral("system:role:create"),
                                                                                 QStringLiteral("system:role:edit"),
                                                                                 QStringLiteral("system:user:edit"),
                                                                                 QStringLiteral("system:user:view")});
    // Asks for a role with *:*, far more than the four codes the caller has.
    const HttpResult escalated = call("POST", "/api/v1/roles", roleAdmin,
                                      json({{QStringLiteral("name"), QStringLiteral("Root")},
                                            {QStringLiteral("code"), QStringLiteral("root")},
                                            {QStringLiteral("permissions"), QJsonArray{QStringLiteral("*:*")}}}));
    EXPECT_EQ(escalated.status, 403);
    const QJsonObject self = call("GET", "/api/v1/users/profile", roleAdmin).data().toObject();
    // The second way up: instead of making a strong role, the caller tries to assign an existing
    // one to their own account.
    const HttpResult toAdmin =
        call("PATCH", "/api/v1/users/" + QByteArray::number(self.value(QStringLiteral("id")).toInteger()) + "/role",
             roleAdmin, json({{QStringLiteral("roleId"), 1}}));
    EXPECT_EQ(toAdmin.status, 403);
}

TEST_F(PermissionTest, AUserEditorCannotTakeOverAStrongerAccount)
{
    // The editor has the full set of user codes, so what stops the attempts has to be the strength
    // of the target account.
    const QString editor = tokenWithPermissions(QStringLiteral("editor"), {QStringLiteral("system:user:edit"),
                                                                           QStringLiteral("system:user:delete"),
                                                                           QStringLiteral("system:user:view"),
                                                                           QStringLiteral("system:user:create")});
    const QString admin = adminToken();
    // The id is read from the administrator's own profile and not assumed, then turned into text
    // for the address.
    const QByteArray adminId = QByteArray::number(
        call("GET", "/api/v1/users/profile", admin).data().toObject().value("id").toInteger());
    // A second administrator, so the last-administrator rule is not what refuses.
    tokenWithPermissions(QStringLiteral("deputy"), {QStringLiteral("*:*")});
    struct Case
    {
        QByteArray method;
        QByteArray suffix;
        QByteArray body;
    };
    // Covers a new password, disabling, a new email, another role, another position and deletion.
    // Even a change as small as the email is refused, so the rule goes by whose account it is and
    // not by which member is touched.
    const Case attempts[] = {
        {"PATCH", "", R"({"password":"taken-over-1"})"},  {"PATCH", "", R"({"enabled":false})"},
        {"PATCH", "", R"({"email":"evil@example.com"})"}, {"PATCH", "/role", R"({"roleId":3})"},
        {"PATCH", "/position", R"({"positionId":null})"}, {"DELETE", "", ""},
    };
    for (const Case &c : attempts) {
        // Adds the method, suffix and body to any failure in this round; the bare status would not
        // say which attempt went wrong.
        SCOPED_TRACE(c.method.toStdString() + c.suffix.toStdString() + ' ' + c.body.toStdString());
        const HttpResult r = call(c.method, "/api/v1/users/" + adminId + c.suffix, editor, c.body);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.code(), QStringLiteral("AUTH_002"));
    }
    // The administrator's password is unchanged.
    EXPECT_FALSE(login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD)).isEmpty());

    // Accounts with no more rights than the editor's stay editable.
    const QString weaker = tokenWithPermissions(QStringLiteral("weaker"), {QStringLiteral("system:user:view")});
    // The counter-check: with the same editor token, a password change and a deletion succeed on
    // an account that holds only system:user:view, a code the editor has too. The password comes
    // first, because the account is gone after the deletion.
    const QByteArray weakerId = QByteArray::number(
        call("GET", "/api/v1/users/profile", weaker).data().toObject().value("id").toInteger());
    EXPECT_EQ(call("PATCH", "/api/v1/users/" + weakerId, editor, R"({"password":"new-password-1"})").status, 200);
    EXPECT_EQ(call("DELETE", "/api/v1/users/" + weakerId, editor).status, 200);
}

TEST_F(PermissionTest, TheLastAdministratorStays)
{
    const QString admin = adminToken();
    const QJsonObject self = call("GET", "/api/v1/users/profile", admin).data().toObject();
    const QByteArray id = QByteArray::number(self.value(QStringLiteral("id")).toInteger());
    // The administrator has the right to do this, so the refusal is a conflict (409) and not a
    // 403. Disabling, changing the role and deleting would each leave the system without an
    // administrator. The account must survive each attempt, as the next one uses it again.
    EXPECT_EQ(call("PATCH", "/api/v1/users/" + id, admin, R"({"enabled":false})").status, 409);
    EXPECT_EQ(call("PATCH", "/api/v1/users/" + id + "/role", admin, R"({"roleId":3})").status, 409);
    EXPECT_EQ(call("DELETE", "/api/v1/users/" + id, admin).status, 409);
}

TEST_F(PermissionTest, PermissionChangesApplyToExistingTokens)
{
    const QString token = tokenWithPermissions(QStringLiteral("pat"), {QStringLiteral("project:view")});
    ASSERT_EQ(call("GET", "/api/v1/projects", token).status, 200);
    const QJsonObject profile = call("GET", "/api/v1/users/profile", token).data().toObject();
    const QByteArray roleId = QByteArray::number(profile.value(QStringLiteral("roleId")).toInteger());
    // Empties the role while the user's token stays the same. The later 403 shows that rights are
    // looked up at the time of the request and are not fixed when the token is issued; a 401 would
    // mean that the token itself had been dropped.
    ASSERT_EQ(call("PUT", "/api/v1/roles/" + roleId, adminToken(), R"({"permissions":[]})").status, 200);
    EXPECT_EQ(call("GET", "/api/v1/projects", token).status, 403);
}

} // namespace
} // namespace velmora::server::testing
