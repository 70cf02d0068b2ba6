/*
 * Installs two process-wide hooks that run later, once per window or view request. The first
 * builds a WindowSession, attaches it to the window's context and wraps its store as the router's
 * auth state; the second finds that same session again to build the login view. Both capture the
 * config by value, so only the objects it points to must stay alive.
 */
#include "app/login/session_services.h"

#include "app/login/login_view.h"
#include "app/login/session_auth_state.h"
#include "app/router.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "app/window_services.h"
#include "api/endpoint/server_endpoint.h"
#include "api/net/api_client.h"
#include "core/base/qt_clock.h"
#include "api/session/window_session.h"
#include "api/ui/message_box.h"

namespace velmora {

void installSessionServices(const SessionServicesConfig &config)
{
    WindowServices::instance().createAuthState = [config](WindowContext &ctx) -> AuthState * {
        // A window's own endpoint takes precedence over the process-wide one.
        ServerEndpoint &endpoint = ctx.endpoint() ? *ctx.endpoint() : ServerEndpoint::instance();
        auto boxes = std::make_unique<MessageBoxService>(nullptr);
        WindowSession::Config c;
        c.serverUrl = QUrl(endpoint.baseUrl());
        c.network = config.network;
        c.secrets = config.secrets;
        c.clock = config.clock;
        c.messages = boxes.get();
        WindowSession *session = ctx.attach(std::make_unique<WindowSession>(c));
        // The session config needed the raw pointer first; now the session becomes the owner, and
        // the box service is destroyed with it.
        boxes.release()->setParent(session);
        // The router is looked up when the signal arrives, as the window may have none yet or no
        // longer.
        QObject::connect(&session->client(), &ApiClient::authenticationLost, &ctx, [&ctx] {
            if (ctx.router())
                ctx.router()->navigate(QStringLiteral("/login"));
        });
        return new SessionAuthState(session->auth(), &ctx);
    };

    ViewRegistry::instance().registerView(QStringLiteral("login"), [config](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        if (!session)
            return nullptr;
        Clock &clock = config.clock ? *config.clock : QtClock::shared();
        auto *view = new LoginView(session->client(), session->auth(), clock, {}, request.parent);
        WindowContext *ctx = &request.context;
        QObject::connect(view, &LoginView::loggedIn, view, [ctx] {
            if (ctx->router())
                ctx->router()->navigate(QStringLiteral("/system"));
        });
        return view;
    });
}

} // namespace velmora
