/*
 * Builds the console frame and wires its parts together: the top bar, side menu and tab bar ask
 * for a path, the tab model decides which tab that means, and the router is sent there. When the
 * router delivers a view, setChildView() shows it and reports its path back to the tab model,
 * which closes the loop. Session changes refresh the user name and the menus, and a locale change
 * is stored and then retranslates the parts. The session, menu store, local store and theme may
 * each be null, and the features that need them then do nothing.
 */
#include "console/console_layout.h"

#include "app/permissions.h"
#include "app/product_mode.h"
#include "app/route_table.h"
#include "app/router.h"
#include "app/window_context.h"
#include "console/realtime_status_badge.h"
#include "data/realtime/ws_store.h"
#include "console/console_tab_bar.h"
#include "console/console_tabs.h"
#include "console/console_top_bar.h"
#include "console/menu_store.h"
#include "console/profile_dialog.h"
#include "console/side_menu.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "api/session/auth_store.h"
#include "api/session/window_session.h"
#include "api/ui/connection_banner.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The table is built on the first call and kept for the whole process, so the product mode is read
// once and a later change of it has no effect here.
const RouteTable &routeTable()
{
    static const RouteTable table(configuredProductMode());
    return table;
}

} // namespace

// Services are looked up once, here. m_menu is null when the window's menu state is not a
// MenuStore, which leaves both menus unfilled.
ConsoleLayout::ConsoleLayout(WindowContext &context, ThemeManager *theme, Clock &clock, QWidget *parent) :
    RouteLayout(parent),
    m_context(context),
    m_clock(clock),
    m_session(context.service<WindowSession>()),
    m_menu(qobject_cast<MenuStore *>(context.menuState()))
{
    setObjectName(QStringLiteral("consoleLayout"));

    ConsoleTabs::Dependencies deps;
    deps.titleKeyFor = [](const QString &path) {
        const RouteMatch match = routeTable().match(path);
        return match.record ? match.record->titleKey : QString();
    };
    deps.canOpen = [this](const QString &path) { return mayOpen(path); };
    deps.translate = [](const QString &key) { return msg(key); };
    // The store is captured as a plain pointer. Without one nothing is read or written, and the
    // tabs start from the current route.
    LocalStore *store = context.localStore();
    deps.readStored = [store]() -> std::optional<QString> {
        return store ? store->getItem(ConsoleTabs::STORAGE_KEY) : std::nullopt;
    };
    deps.writeStored = [store](const QString &json) {
        if (store)
            store->setItem(ConsoleTabs::STORAGE_KEY, json);
    };
    deps.clock = &clock;
    // The model must exist before the tab bar, which keeps a reference to it.
    m_tabs = new ConsoleTabs(std::move(deps), this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_topBar = new ConsoleTopBar(theme, this);
    if (auto *live = context.service<realtime::WsStore>())
        m_topBar->addIndicator(new RealtimeStatusBadge(*live, m_topBar));
    root->addWidget(m_topBar);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    m_sideMenu = new SideMenu(this);
    body->addWidget(m_sideMenu);
    auto *main = new QVBoxLayout;
    main->setSpacing(0);
    m_tabBar = new ConsoleTabBar(
        *m_tabs, [this](const QString &path) { navigate(path); }, this);
    main->addWidget(m_tabBar);
    if (m_session)
        main->addWidget(new ConnectionBanner(m_session->connection(), {}, this));
    m_viewArea = new QVBoxLayout;
    m_viewArea->setContentsMargins(0, 0, 0, 0);
    main->addLayout(m_viewArea, 1);
    body->addLayout(main, 1);
    root->addLayout(body, 1);

    // open() adds the tab if needed and answers an empty path when the console is already there,
    // which navigate() ignores.
    connect(m_sideMenu, &SideMenu::entryClicked, this, [this](const QString &path) { navigate(m_tabs->open(path)); });
    connect(m_topBar, &ConsoleTopBar::entryClicked, this,
            [this](const QString &path) { navigate(m_tabs->open(path)); });
    connect(m_topBar, &ConsoleTopBar::editorRequested, this,
            [this] { m_context.openWindow(QStringLiteral("/editor")); });
    connect(m_topBar, &ConsoleTopBar::knowledgeRequested, this, [this] {
        // The knowledge base opens on the article for the view the user is in.
        const QString knowledge = QStringLiteral("/system/knowledge");
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("path"), m_currentPath);
        // The tab is opened under the bare path, without the query, so repeated requests share one
        // tab. The answer of open() is dropped on purpose of the query: the navigation must run
        // even when the knowledge view is already current, because the article may differ.
        m_tabs->open(knowledge);
        navigate(knowledge + QLatin1Char('?') + query.toString(QUrl::FullyEncoded));
    });
    connect(m_topBar, &ConsoleTopBar::profileRequested, this, &ConsoleLayout::openProfile);
    connect(m_topBar, &ConsoleTopBar::logoutRequested, this, &ConsoleLayout::logout);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, [this](const QString &locale) {
        if (m_context.localStore())
            m_context.localStore()->setItem(QString::fromLatin1(storage_keys::I18N), locale);
        retranslate();
    });
    // The active entry's colour comes from the palette of the theme in force.
    if (theme)
        connect(theme, &ThemeManager::themeChanged, m_sideMenu, &SideMenu::retranslate);
    // The signal is connected before loading starts, so a reply that comes at once is not missed.
    if (m_menu) {
        connect(m_menu, &MenuStore::changed, this, &ConsoleLayout::refreshMenu);
        m_menu->loadMenu({});
    }
    // The menu depends on the user's menu ids and admin flag, so a session change refreshes it
    // along with the name.
    if (m_session)
        connect(&m_session->auth(), &AuthStore::changed, this, [this] {
            refreshUser();
            refreshMenu();
        });
    refreshUser();
    refreshMenu();
}

ConsoleLayout::~ConsoleLayout() = default;

// A path may be opened when it matches a route of the "system" layout and the user's permissions
// cover it. The tab model asks this for each remembered tab.
bool ConsoleLayout::mayOpen(const QString &path) const
{
    const RouteMatch match = routeTable().match(path);
    if (!match.record || match.record->layout != QLatin1String("system"))
        return false;
    return canAccessByPermission(match.path, m_context.permissions().getUserPermissions());
}

void ConsoleLayout::navigate(const QString &path)
{
    // Tab methods answer an empty path for "stay", so their result can be passed in unchecked.
    if (path.isEmpty() || !m_context.router())
        return;
    // Never inside the router's own signal: the next event loop turn.
    QTimer::singleShot(0, this, [this, path] { m_context.router()->navigate(path); });
}

// Replaces the shown view: the previous one is deleted and the new one becomes a child of the
// layout. The first call also restores the remembered tabs, which needs the route's path and so
// can't happen in the constructor.
void ConsoleLayout::setChildView(QWidget *view, const RouteMatch &route)
{
    delete m_view;
    m_view = view;
    if (view) {
        view->setParent(this);
        m_viewArea->addWidget(view);
        view->show();
    }
    m_currentPath = route.path;
    m_sideMenu->setCurrentPath(route.path);
    if (!m_restored) {
        m_restored = true;
        // With nothing usable stored, restore() leaves the tab list empty, and the current route
        // then provides the first tabs. A non-empty target is the tab that was active last, and
        // the console moves there.
        const QString target = m_tabs->restore(route.path);
        if (m_tabs->tabs().empty())
            m_tabs->onRouteChanged(route.path);
        navigate(target);
        return;
    }
    m_tabs->onRouteChanged(route.path);
}

void ConsoleLayout::refreshMenu()
{
    if (!m_menu)
        return;
    // Without a session the filter gets no menu ids and no admin right.
    const AuthStore *auth = m_session ? &m_session->auth() : nullptr;
    const MenuTree granted = menu_tree::filterByMenuIds(m_menu->items(), auth ? auth->menuIds() : QStringList(),
                                                        auth && auth->isAdmin());
    // Both bars are cut from the same filtered tree, so they follow the same rights.
    m_sideMenu->setMenu(menu_tree::visibleIn(granted, menu_tree::Placement::Sidebar));
    m_topBar->setMenu(menu_tree::visibleIn(granted, menu_tree::Placement::Topbar));
}

void ConsoleLayout::refreshUser()
{
    if (!m_session)
        return;
    const QJsonObject user = m_session->auth().user();
    // The display name wins; the username stands in when it is missing or empty.
    QString name = user.value(QStringLiteral("displayName")).toString();
    if (name.isEmpty())
        name = user.value(QStringLiteral("username")).toString();
    m_topBar->setUser(name);
}

void ConsoleLayout::retranslate()
{
    m_topBar->retranslate();
    m_sideMenu->retranslate();
    // The tab bar needs no call of its own, as it redraws on the model's changed signal.
    m_tabs->retranslate();
}

void ConsoleLayout::openProfile()
{
    // The top bar follows the session's user, which the saved profile updates.
    if (m_session)
        openProfileDialog(*m_session, m_clock, this);
}

void ConsoleLayout::logout()
{
    if (!m_session)
        return;
    // The callback captures the context rather than the layout, so it does not depend on the
    // layout still existing when the reply comes. It ignores the status: the window goes to the
    // login page even if the logout request failed.
    WindowContext *context = &m_context;
    m_session->auth().logout([context](const Status &) {
        if (context->router())
            context->router()->navigate(QStringLiteral("/login"));
    });
}

} // namespace velmora
