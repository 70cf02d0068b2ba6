/*
 * Tests permission decisions at three levels: which path a set of held codes opens, what a role
 * and its codes allow together, and what becomes of a control whose codes are missing. The path
 * test hands the codes straight to canAccessByPermission. The other two put a fixed auth state
 * through usePermission, and the gate test passes the resulting PermissionAccess on to
 * PermissionGate::apply, which both returns the verdict and changes the widget or action.
 */
#include "app/auth_state.h"
#include "app/permission_access.h"
#include "app/permission_gate.h"
#include "app/permissions.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QStringList list(std::initializer_list<const char *> codes)
{
    QStringList out;
    for (const char *c : codes)
        out.append(QString::fromLatin1(c));
    return out;
}

TEST(CanAccessByPermissionTest, FollowsTableOrderAndPrefixRule)
{
    struct Case
    {
        const char *path;
        QStringList held;
        bool allowed;
    };
    // Near misses matter as much as hits. /system/plugin-manager is open with no codes while
    // /system/plugins/modbus/monitor needs plugin:view, so a rule must not spread to a path that
    // only looks alike. A held code has to match in full or be *:*, so system:menu does not open
    // /system/menus but system:menu:config does.
    const Case cases[] = {
        {"/editor/5", {}, true},
        {"/system", {}, true},
        {"/system/", {}, true},
        {"/system/users", list({"device:view"}), false},
        {"/system/users", list({"system:user:view"}), true},
        {"/system/users", list({"*:*"}), true},
        {"/system/alarm-statistics", {}, true},
        {"/system/alarms", {}, false},
        {"/system/alarms", list({"alarm:view"}), true},
        {"/system/projects/7/manage", {}, false},
        {"/system/projects/7/manage", list({"project:view"}), true},
        {"/system/preview/P1", list({"device:view"}), false},
        {"/system/preview/P1", list({"project:view"}), true},
        {"/system/plugin-manager", {}, true},
        {"/system/plugins/modbus/monitor", list({"plugin:view"}), true},
        {"/system/plugins/modbus/monitor", {}, false},
        {"/system/knowledge", {}, true},
        {"/system/page-templates/canvas", {}, true},
        {"/system/templates", {}, false},
        {"/system/menus", list({"system:menu"}), false},
        {"/system/menus", list({"system:menu:config"}), true},
        {"/system/real-time-trend", list({"trend:view"}), false},
        // A trailing slash still falls under the rule.
        {"/system/users/", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(canAccessByPermission(QString::fromLatin1(c.path), c.held), c.allowed);
    }
}

// Always signed in, with the role and codes given at construction, so a test can vary the two
// independently.
class FixedAuth : public LoggedOutAuthState
{
public:
    FixedAuth(QString role, QStringList permissions) : m_role(std::move(role)), m_permissions(std::move(permissions)) {}
    bool isAuthenticated() const override { return true; }
    // Tests isNull, not isEmpty: a default QString() means signed in without a profile, while an
    // empty but non-null role would still count as a profile.
    bool hasProfile() const override { return !m_role.isNull(); }
    QString role() const override { return m_role; }
    QStringList permissions() const override { return m_permissions; }

private:
    QString m_role;
    QStringList m_permissions;
};

TEST(PermissionAccessTest, RolesRankAndPermissionsCombine)
{
    struct Case
    {
        QString role;
        bool admin, edit, del, readonly, atLeastUser;
    };
    // Readonly is not the opposite of edit: operator and the null role get neither. The null role
    // also shows that being signed in grants nothing by itself.
    const Case cases[] = {
        {QStringLiteral("admin"), true, true, true, false, true},
        {QStringLiteral("user"), false, true, false, false, true},
        {QStringLiteral("viewer"), false, false, false, true, false},
        {QStringLiteral("operator"), false, false, false, false, false},
        {QString(), false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.toStdString());
        FixedAuth auth(c.role, {});
        const PermissionAccess p = usePermission(&auth);
        EXPECT_EQ(p.isAdmin(), c.admin);
        EXPECT_EQ(p.canEdit(), c.edit);
        EXPECT_EQ(p.canDelete(), c.del);
        // Shares the delete column, so managing and deleting must be granted to the same roles.
        EXPECT_EQ(p.canManage(), c.del);
        EXPECT_EQ(p.isReadonly(), c.readonly);
        EXPECT_EQ(p.isAtLeast(QStringLiteral("user")), c.atLeastUser);
    }

    // The only group code held is device_group:edit, and canAccessDeviceGroup still has to pass
    // with it.
    FixedAuth some(QStringLiteral("user"), list({"device:view", "device_group:edit"}));
    const PermissionAccess p = usePermission(&some);
    EXPECT_TRUE(p.hasAllPermissions(list({"device:view", "device_group:edit"})));
    EXPECT_FALSE(p.hasAllPermissions(list({"device:view", "device:edit"})));
    EXPECT_TRUE(p.hasAnyPermission(list({"device:edit", "device:view"})));
    // Any of an empty list is false, since no held code can match it.
    EXPECT_FALSE(p.hasAnyPermission({}));
    EXPECT_TRUE(p.canAccessDevice());
    EXPECT_TRUE(p.canAccessDeviceGroup());

    // The wildcard grants a write code even to a viewer, so held codes are judged apart from the
    // role's rank.
    FixedAuth all(QStringLiteral("viewer"), list({"*:*"}));
    EXPECT_TRUE(usePermission(&all).hasPermission(QStringLiteral("datatag:write")));
    // A null auth state is accepted and grants nothing.
    EXPECT_FALSE(usePermission(nullptr).hasPermission(QStringLiteral("device:view")));
}

TEST(PermissionGateTest, DisablesOrHidesWithoutPermission)
{
    FixedAuth auth(QStringLiteral("user"), list({"device:view"}));
    const PermissionAccess access = usePermission(&auth);
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    auto *allowed = new QPushButton(&parent);
    auto *disabled = new QPushButton(&parent);
    auto *hidden = new QPushButton(&parent);
    for (QWidget *w :
         {static_cast<QWidget *>(allowed), static_cast<QWidget *>(disabled), static_cast<QWidget *>(hidden)})
        layout->addWidget(w);
    // QWidget::isVisible is true only when the ancestors are shown as well. Without this call the
    // visibility checks on the allowed and disabled buttons would fail, and the one on the hidden
    // button would pass for the wrong reason.
    parent.show();

    // Only device:view is held, so one code out of the list is enough to pass the gate, and Hide
    // mode then leaves the button alone.
    EXPECT_TRUE(
        PermissionGate::apply(allowed, list({"device:edit", "device:view"}), PermissionGate::Mode::Hide, access));
    EXPECT_FALSE(PermissionGate::apply(disabled, list({"device:delete"}), PermissionGate::Mode::Disable, access));
    EXPECT_FALSE(PermissionGate::apply(hidden, list({"device:delete"}), PermissionGate::Mode::Hide, access));

    EXPECT_TRUE(allowed->isEnabled());
    EXPECT_TRUE(allowed->isVisible());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_TRUE(disabled->isVisible());
    // Disable mode also sets a dynamic property, which a Qt style sheet can select on.
    EXPECT_EQ(disabled->property("class").toString(), QStringLiteral("permission-disabled"));
    EXPECT_FALSE(hidden->isVisible());

    // An action keeps its own visible flag, so these checks need no shown parent.
    QAction allowedAction, greyed, gone;
    EXPECT_TRUE(PermissionGate::apply(&allowedAction, list({"device:view"}), PermissionGate::Mode::Hide, access));
    EXPECT_FALSE(PermissionGate::apply(&greyed, list({"datatag:write"}), PermissionGate::Mode::Disable, access));
    EXPECT_FALSE(PermissionGate::apply(&gone, list({"datatag:write"}), PermissionGate::Mode::Hide, access));
    EXPECT_TRUE(allowedAction.isEnabled() && allowedAction.isVisible());
    EXPECT_TRUE(!greyed.isEnabled() && greyed.isVisible());
    EXPECT_FALSE(gone.isVisible());
}

} // namespace
