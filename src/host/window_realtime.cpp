#include "host/window_realtime.h"

#include "app/auth_state.h"
#include "app/window_context.h"
#include "data/realtime/socketio_connection.h"
#include "data/realtime/ws_store.h"
#include "data/realtime_session/session_bridge.h"
#include "api/endpoint/server_endpoint.h"
#include "api/session/window_session.h"
#include "data/realtime/variable_selector_model.h"

namespace velmora {

namespace {

// Follows the session: a signed-in window is connected, a signed-out one is not.
void followSession(realtime::WsStore &store, const AuthState &auth)
{
    if (auth.isAuthenticated())
        store.connect(store.targetProjectId()); // does nothing when already connected or retrying
    else if (store.connectionStatus() != QLatin1String("disconnected"))
        store.disconnect();
}

} // namespace

realtime::WsStore *attachRealtimeStore(WindowContext &context, const RealtimeServices &services)
{
    ServerEndpoint *endpoint = context.endpoint() ? context.endpoint() : &ServerEndpoint::instance();
    realtime::WsStore::Dependencies deps;
    deps.clock = services.clock;
    deps.frames = services.frames;
    deps.channelFactory = realtime::socketIoChannelFactory(*services.clock, services.network);
    // No separate real-time address is configured: the channel lives on the REST server.
    deps.serverUrl = [endpoint] { return realtime::getWsServerUrl(QString(), endpoint->baseUrl()); };
    deps.pagePath = QStringLiteral("/");
    deps.pageUrl = endpoint->baseUrl();
    WindowSession *session = context.service<WindowSession>();
    if (session)
        realtime::attachSession(deps, session->client(), &context);

    auto *store = context.attach(std::make_unique<realtime::WsStore>(std::move(deps)));
    // The data tab's variable selector lists the server's devices and tags.
    if (session) {
        auto *devices = context.attach(std::make_unique<realtime::ApiDeviceTagSource>(session->client(), store));
        context.attach(std::make_unique<realtime::VariableSelectorModel>(*store, *devices));
    }
    QObject::connect(store, &realtime::WsStore::connectionStatusChanged, store, [store, label = context.label()] {
        qInfo().noquote() << "[ws]" << label << store->connectionStatus()
                          << (store->error().isEmpty() ? QString() : store->error());
    });
    if (AuthState *auth = context.authState()) {
        QObject::connect(auth, &AuthState::changed, store, [store, auth] { followSession(*store, *auth); });
        followSession(*store, *auth);
    }
    return store;
}

} // namespace velmora
