#pragma once

#include <QStringList>

class QAction;
class QWidget;

namespace velmora {

class PermissionAccess;

// Checks a widget's permission codes once, when the widget is set up (later
// permission changes don't re-evaluate it). Passing needs any one of the codes.
class PermissionGate
{
public:
    enum class Mode {
        Hide,    // the widget is hidden and takes no room in its layout
        Disable, // the widget stays, disabled, with class "permission-disabled"
    };

    // Returns whether the codes passed.
    static bool apply(QWidget *widget, const QStringList &codes, Mode mode, const PermissionAccess &access);
    // The same for menu and toolbar actions (Disable greys the action out).
    static bool apply(QAction *action, const QStringList &codes, Mode mode, const PermissionAccess &access);
};

} // namespace velmora
