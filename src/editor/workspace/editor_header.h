#pragma once

#include <QFrame>
#include <QHash>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace velmora {

class ConfigStore;
class GlobalTools;
class GraphicFactory;
class ThemeManager;
class UserMenu;

// The editor window's header: brand, the menus of `menuConfig` (with the
// component library under "general"), the global tools and the user menu.
// Menu entries run the handler registered for their action; entries whose
// action has no handler are shown disabled.
class EditorHeader : public QFrame
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 48;

    EditorHeader(const GraphicFactory &factory, GlobalTools *tools, QWidget *parent = nullptr);

    void setActionHandler(const QString &action, std::function<void()> handler);
    // Menu entries bound to `action` (their shortcuts work while the window is active).
    QList<QAction *> actionsFor(const QString &action) const;
    QMenu *menu(const QString &entryId) const;
    GlobalTools *globalTools() const { return m_tools; }
    UserMenu *userMenu() const { return m_user; }
    void rebuildLibraryMenu();
    void retranslate();

signals:
    // A component library entry was chosen from the "general" menu.
    void libraryItemChosen(const QString &type);

private:
    void buildMenus();
    void runAction(const QString &action);

    const GraphicFactory &m_factory;
    QLabel *m_brand;
    QHash<QString, QToolButton *> m_entries;
    QHash<QString, std::function<void()>> m_handlers;
    QMultiHash<QString, QAction *> m_actions;
    GlobalTools *m_tools;
    UserMenu *m_user;
};

} // namespace velmora
