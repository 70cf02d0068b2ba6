/*
 * Declares the frame widget that the router fills with one view at a time, and keeps the state
 * that links the shown route to the tabs, menus and session.
 */
#pragma once

#include "app/view_registry.h"

class QVBoxLayout;

namespace velmora {

class ConsoleTabBar;
class ConsoleTabs;
class ConsoleTopBar;
class MenuStore;
class SideMenu;
class ThemeManager;
class Clock;
class WindowSession;

// The console frame around every "/system" view: top bar, side menu, tabs,
// connection banner and the current view.
class ConsoleLayout : public RouteLayout
{
    Q_OBJECT
public:
    ConsoleLayout(WindowContext &context, ThemeManager *theme, Clock &clock, QWidget *parent = nullptr);
    ~ConsoleLayout() override;

    // Takes over the view and deletes the one shown before; a null view leaves the area empty.
    void setChildView(QWidget *view, const RouteMatch &route) override;
    ConsoleTabs &tabs() { return *m_tabs; }

private:
    void navigate(const QString &path);
    void refreshMenu();
    void refreshUser();
    void retranslate();
    void openProfile();
    void logout();
    bool mayOpen(const QString &path) const;

    WindowContext &m_context;
    Clock &m_clock;
    // Null when the window has no session service.
    WindowSession *m_session;
    MenuStore *m_menu;
    ConsoleTabs *m_tabs;
    ConsoleTopBar *m_topBar;
    SideMenu *m_sideMenu;
    ConsoleTabBar *m_tabBar;
    QVBoxLayout *m_viewArea;
    QWidget *m_view = nullptr;
    QString m_currentPath;
    // Set by the first setChildView(), so the stored tabs are restored once per layout.
    bool m_restored = false;
};

} // namespace velmora
