/*
 * Builds the live-data chain of one window and hands its parts to the window's context.
 * attachLiveData() creates the script runner and HTTP client first, then the data manager that
 * uses them, then the driver factories, the tag bindings and the page data-source store. Later
 * parts keep pointers or references to earlier ones, so the order of creation matters. Without a
 * real-time store the window still gets a manager, but no real-time drivers and no tag handler.
 */
#include "host/window_live_data.h"

#include "api/endpoint/server_endpoint.h"
#include "api/net/api_client.h"
#include "api/net/token_holder.h"
#include "api/session/window_session.h"
#include "app/window_context.h"
#include "data/binding/binding_manager.h"
#include "data/manager/page_data_source_store.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/ws_store.h"
#include "data/scripting/script_engine_data_runner.h"
#include "data/sources/built_in_drivers.h"
#include "data/sources/network_data_http_client.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"

namespace velmora {

namespace {

// What the data manager of one window needs for its whole life.
struct LiveDataServices
{
    std::unique_ptr<data::ScriptEngineDataRunner> scripts;
    std::unique_ptr<data::NetworkDataHttpClient> http;
};

// The window's tag bindings: they follow the data bus and the running page,
// and open subscriptions through the real-time store. The editor view hands
// them its graphics.
void attachBindings(WindowContext &context, data::ScadaDataManager &manager, data::ScriptEngineDataRunner &runner)
{
    auto *bindings = context.attach(std::make_unique<data::BindingManager>());
    bindings->setEventBus(&manager.eventBus());
    // The runner is captured by reference; the context owns it through LiveDataServices, so it
    // must stay attached while the bindings evaluate.
    bindings->setEvaluator([&runner](const QString &expression, const QJsonValue &val) {
        return runner.evaluateValueExpression(expression, val);
    });
    if (auto *store = context.service<realtime::WsStore>()) {
        // The handlers can outlast the store, so each one checks the guarded pointer and does
        // nothing once the store is gone.
        QPointer<realtime::WsStore> guarded(store);
        bindings->setTagHandler({[guarded](const QStringList &tags) {
                                     if (guarded)
                                         guarded->subscribeTags(tags);
                                 },
                                 [guarded](const QStringList &tags) {
                                     if (guarded)
                                         guarded->unsubscribeTags(tags);
                                 },
                                 [guarded](const QStringList &tags) {
                                     if (guarded)
                                         guarded->reannounceTags(tags);
                                 }});
    }
    manager.setPageListener([bindings](const data::PageDataSourceGroup *group) {
        // The old page's bindings go first, so none stay behind when another page opens; a null
        // group leaves the window with no page bound.
        bindings->unbindAll();
        if (group)
            bindings->bindPage(*group);
    });
}

} // namespace

data::ScadaDataManager *attachLiveData(WindowContext &context, QNetworkAccessManager &network, Clock &clock)
{
    // A window with its own endpoint uses that; otherwise the process-wide one serves.
    ServerEndpoint *endpoint = context.endpoint() ? context.endpoint() : &ServerEndpoint::instance();
    WindowSession *session = context.service<WindowSession>();
    std::function<QString()> token;
    // The token is fetched on each call, so a renewed one is picked up without rebuilding the
    // client. With no session the function stays empty.
    if (session)
        token = [session] { return session->client().tokens().getToken(); };
    auto services = std::make_unique<LiveDataServices>();
    services->scripts = std::make_unique<data::ScriptEngineDataRunner>(ScriptEngine::getInstance(), JsEngine::shared(),
                                                                       clock);
    services->http = std::make_unique<data::NetworkDataHttpClient>(network, QUrl(endpoint->baseUrl()), token);
    // Taken before the move below. Moving the unique_ptr changes the owner and not the objects, so
    // both pointers stay valid.
    data::ScriptEngineDataRunner *runner = services->scripts.get();
    data::NetworkDataHttpClient *http = services->http.get();
    context.attach(std::move(services));

    auto *manager = context.attach(
        std::make_unique<data::ScadaDataManager>(data::ScadaDataManager::Services{clock, runner, http, {}}));
    auto factories = data::builtInDriverFactories({clock, *http,
                                                   [runner](const QString &expression, const QJsonObject &inputs) {
                                                       return runner->evaluateExpression(expression, inputs);
                                                   },
                                                   [manager](const QString &tagId) {
                                                       // A tag with no cached value reads as Undefined,
                                                       // which keeps it apart from a tag whose value is
                                                       // null.
                                                       const data::TagValue *cached = manager->getTagValue(tagId);
                                                       return cached ? cached->value
                                                                     : QJsonValue(QJsonValue::Undefined);
                                                   }});
    if (auto *store = context.service<realtime::WsStore>()) {
        // Added before init(), which receives the complete set of factories.
        factories += data::realtimeDriverFactories(*store);
        manager->followRealtimeStore(*store);
    }
    manager->init(factories);
    attachBindings(context, *manager, *runner);
    // Comes after the manager because it needs its dataSourceManager(); the real-time store passed
    // here is null when the window has none.
    context.attach(std::make_unique<data::PageDataSourceStore>(
        data::PageDataSourceStore::Services{clock, http, context.service<realtime::WsStore>(),
                                            &manager->dataSourceManager()}));
    return manager;
}

} // namespace velmora
