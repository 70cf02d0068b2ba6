#include "app/window_context.h"

#include "app/access_guard.h"
#include "app/auth_state.h"
#include "app/plugin_preload_guard.h"
#include "app/plugin_readiness.h"
#include "app/product_mode.h"
#include "app/router.h"
#include "app/window_services.h"
#include "core/storage/session_storage.h"

namespace velmora {

WindowServices &WindowServices::instance()
{
    static WindowServices services;
    return services;
}

WindowContext::WindowContext(QString label, LocalStore *localStore, ServerEndpoint *endpoint,
                             std::shared_ptr<const RouteTable> routes, QObject *parent) :
    QObject(parent),
    m_label(std::move(label)),
    m_localStore(localStore),
    m_endpoint(endpoint),
    m_sessionStorage(new SessionStorage(this)),
    m_readiness(new PluginReadiness(this)),
    m_router(new Router(std::move(routes), this))
{
    const WindowServices &services = WindowServices::instance();
    // The factory receives a window still under construction: session storage, readiness and
    // router exist, but it must not ask for the auth or menu state yet.
    m_auth = services.createAuthState ? services.createAuthState(*this) : nullptr;
    if (!m_auth)
        m_auth = new LoggedOutAuthState(this);
    // Runs after the auth state is set, so this factory can already use it.
    m_menu = services.createMenuState ? services.createMenuState(*this) : nullptr;
    if (!m_menu)
        m_menu = new EmptyMenuState(this);
    // The loader has no fallback and may stay null, in which case the preload guard is given a
    // null pointer.
    if (services.createPluginLoader)
        m_pluginLoader = services.createPluginLoader(*this);

    // The access guard runs first, then the plug-in preload.
    m_accessGuard = new AccessGuard(m_auth, m_menu, this);
    m_preloadGuard = new PluginPreloadGuard(m_pluginLoader.get(), m_readiness, pluginPreloadCategories(), this);
    m_router->addGuard(m_accessGuard);
    m_router->addGuard(m_preloadGuard);
}

WindowContext::~WindowContext()
{
    // Removing from the back gives the reverse order of attachment. Doing it here, before the base
    // destructor deletes the child objects, lets services still use the router and session while
    // they shut down.
    while (!m_services.empty())
        m_services.pop_back();
}

Result<QString> WindowContext::openWindow(const QString &path)
{
    if (m_opener) {
        // No fallback to this window: leaving the current view could lose unsaved work.
        Result<QString> opened = m_opener(path);
        if (!opened.ok())
            qWarning().noquote() << "[new-window-setup] open_editor_window failed:" << opened.error();
        return opened;
    }
    m_router->navigate(path);
    // The label comes back at once, even if a guard later redirects or stops the navigation.
    return m_label;
}

} // namespace velmora
