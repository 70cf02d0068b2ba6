#include "app/permission_gate.h"

#include "app/permission_access.h"

#include <QAction>
#include <QStyle>
#include <QWidget>

namespace velmora {

bool PermissionGate::apply(QWidget *widget, const QStringList &codes, Mode mode, const PermissionAccess &access)
{
    if (!widget || access.hasAnyPermission(codes))
        return true;
    if (mode == Mode::Disable) {
        widget->setEnabled(false);
        widget->setProperty("class", QStringLiteral("permission-disabled"));
        // Re-polish so a style sheet rule on the class applies at once.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    } else {
        // Hidden rather than deleted: the owner may still hold a pointer to it.
        widget->setVisible(false);
        widget->setProperty("permissionHidden", true);
    }
    return false;
}

bool PermissionGate::apply(QAction *action, const QStringList &codes, Mode mode, const PermissionAccess &access)
{
    if (!action || access.hasAnyPermission(codes))
        return true;
    if (mode == Mode::Disable)
        action->setEnabled(false);
    else
        action->setVisible(false);
    return false;
}

} // namespace velmora
