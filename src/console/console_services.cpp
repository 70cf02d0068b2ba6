/*
 * Connects the console to the window machinery by filling the menu store hook and registering
 * factories for its layout and views. Nothing is built at this point: the factories run later,
 * once per request, and take the session and router from the requesting window's context. The
 * clock and theme pointers are copied into the factories, so the config object itself may go away
 * after the call.
 */
#include "console/console_services.h"

#include "app/router.h"
#include "app/window_context.h"
#include "app/window_services.h"
#include "console/console_api.h"
#include "console/console_layout.h"
#include "console/devices/device_views.h"
#include "console/menu_store.h"
#include "console/projects/project_views.h"
#include "console/system_home_view.h"
#include "console/terminal_gate_view.h"
#include "core/base/qt_clock.h"
#include "api/session/auth_store.h"
#include "api/session/window_session.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

void installConsoleServices(const ConsoleServicesConfig &config)
{
    Clock *clock = config.clock ? config.clock : &QtClock::shared();
    ThemeManager *theme = config.theme;

    WindowServices::instance().createMenuState = [](WindowContext &context) -> MenuState * {
        WindowContext *ctx = &context;
        auto fetch = [ctx](const QString &subsystem, std::function<void(const MenuStore::Reply &)> done) {
            // The session is looked up at each fetch, not when the store is created, so the store
            // can exist before the session does. Without a session the callback still runs, with a
            // default reply, so the caller is not left waiting.
            WindowSession *session = ctx->service<WindowSession>();
            if (!session) {
                done({});
                return;
            }
            menuFetch(session->client(), ctx)(subsystem, std::move(done));
        };
        return new MenuStore(std::move(fetch), {}, &context);
    };

    ViewRegistry &views = ViewRegistry::instance();
    views.registerLayout(QStringLiteral("system"), [theme, clock](const ViewRequest &request) -> RouteLayout * {
        return new ConsoleLayout(request.context, theme, *clock, request.parent);
    });
    views.registerView(QStringLiteral("system-home"), [clock](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        // The overview needs the session's client, so without a session no view is made.
        if (!session)
            return nullptr;
        QPointer<Router> router = request.context.router();
        auto navigate = [router](const QString &path) {
            // Navigation waits for the next event loop turn, and the timer is tied to the router,
            // so it is dropped if the router is destroyed first.
            if (router)
                QTimer::singleShot(0, router, [router, path] { router->navigate(path); });
        };
        return new SystemHomeView(std::make_unique<ApiOverviewSource>(session->client()), *clock, navigate,
                                  request.parent);
    });
    registerProjectViews(views, *clock);
    registerDeviceViews(views);
    views.registerView(QStringLiteral("terminal"), [](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        // Without a session the user counts as no admin.
        const bool admin = session && session->auth().isAdmin();
        return new TerminalGateView(admin, false, request.parent);
    });
}

} // namespace velmora
