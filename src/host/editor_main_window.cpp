/*
 * Ties one top-level window to its own context and application root. start() opens the first
 * route, and from then on the router drives the window title and the reported route. The root
 * works on the context throughout, so it is built after the context and deleted before it.
 */
#include "host/editor_main_window.h"

#include "app/application_root.h"
#include "app/router.h"
#include "app/window_context.h"
#include "host/window_manager.h"

#include <QTimer>

namespace velmora {

EditorMainWindow::EditorMainWindow(std::unique_ptr<WindowContext> context, const QString &bootLanguage) :
    m_context(std::move(context)),
    m_root(new ApplicationRoot(*m_context, bootLanguage, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_context->label());
    setWindowTitle(QString::fromLatin1(WindowManager::WINDOW_TITLE));
    setMinimumSize(WindowManager::MINIMUM_WINDOW_SIZE);
    resize(WindowManager::WINDOW_SIZE);
    setCentralWidget(m_root);
    connect(m_context->router(), &Router::navigated, this,
            [this](const RouteMatch &route) { setWindowTitle(documentTitleFor(route.path)); });
}

EditorMainWindow::~EditorMainWindow()
{
    // The views go before the context they use.
    delete takeCentralWidget();
}

QString EditorMainWindow::label() const
{
    return m_context->label();
}

QString EditorMainWindow::currentRoute() const
{
    const Router *router = m_context->router();
    // Until the router has a route, the one given to start() stands in.
    return router->hasRoute() ? router->currentRoute().fullPath() : m_initialRoute;
}

bool EditorMainWindow::requestFocus()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return true;
}

void EditorMainWindow::start(const QString &route)
{
    // Stored before the deferred start, so currentRoute() already has an answer during the wait.
    m_initialRoute = route;
    // One turn of the event loop first, so the boot screen is painted.
    QTimer::singleShot(0, m_root, [this, route] { m_root->start(route); });
}

} // namespace velmora
