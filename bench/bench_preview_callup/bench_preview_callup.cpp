// Calling up a running page: from opening the preview of a page with 1,000
// bound fields on velmora-server (loopback) until every field shows a live value.
#include "page/mixed_page.h"
#include "support/server_process.h"

#include "api/endpoint/server_endpoint.h"
#include "api/net/secret_store.h"
#include "api/rest/page_service.h"
#include "api/session/auth_store.h"
#include "api/session/window_session.h"
#include "app/plugin_readiness.h"
#include "app/route_table.h"
#include "app/window_context.h"
#include "core/base/qt_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "data/realtime/frame_ticker.h"
#include "host/window_live_data.h"
#include "host/window_realtime.h"
#include "preview/preview_canvas.h"
#include "preview/preview_view.h"
#include "stores/page_store.h"

#include "run_benchmarks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace velmora {
namespace {

constexpr int FIELDS = 1000;
constexpr char ADMIN_PASSWORD[] = "callup-admin-1";
const QString PROJECT = QStringLiteral("demo");
const QString PAGE = QStringLiteral("Callup");
const QString UNSET = QStringLiteral("-");

bool waitUntil(const std::function<bool()> &done, int limitMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// 1,000 text fields over the demo's tags, each bound through one tag source.
QJsonObject callupPage()
{
    const QStringList tags{QStringLiteral("tank1.level"), QStringLiteral("tank1.temperature")};
    QJsonArray graphics;
    for (int i = 0; i < FIELDS; ++i) {
        const QString id = QStringLiteral("field-%1").arg(i);
        const QString source = QStringLiteral("src-%1").arg(i % tags.size());
        graphics.append(QJsonObject{
            {"id", id},
            {"type", "label"},
            {"config",
             QJsonObject{{"geometry", QJsonObject{{"x", (i % 40) * 48}, {"y", (i / 40) * 40}, {"width", 46},
                                                   {"height", 36}}},
                         {"customProps", QJsonObject{{"text", UNSET}}}}},
            {"dataSource", QJsonObject{{"enabled", true}, {"dataSource", source}}}});
    }
    QJsonArray sources;
    QJsonArray perSource;
    for (int s = 0; s < int(tags.size()); ++s) {
        const QString source = QStringLiteral("src-%1").arg(s);
        sources.append(QJsonObject{{"id", source}, {"type", "tag"}, {"name", source}, {"enabled", true}});
        perSource.append(QJsonObject{{"tagId", tags[s]}, {"tagName", tags[s]}, {"dataSourceId", source}});
    }
    return {{"id", "page-callup"},
            {"name", PAGE},
            {"width", 1920},
            {"height", 1080},
            {"graphics", graphics},
            {"dataSource", QJsonObject{{"pageId", "page-callup"}, {"dataSources", sources}, {"variables", perSource}}}};
}

// Every field holds a value and the canvas was asked to paint them.
bool allFieldsShowValues(const PreviewView &view)
{
    const PreviewCanvas *canvas = view.canvas();
    if (!view.isReady() || view.awaitsLiveValues())
        return false;
    const BasePage *page = canvas ? canvas->currentPage() : nullptr;
    if (!page || page->graphics().size() < size_t(FIELDS))
        return false;
    for (const GraphicPtr &g : page->graphics())
        if (g->effectiveValue(QStringLiteral("customProps.text")).toVariant().toString() == UNSET)
            return false;
    return true;
}

void BM_PreviewCallup(benchmark::State &state)
{
    const QString binary = testing::standInServerBinary();
    if (binary.isEmpty()) {
        state.SkipWithError("velmora-server is not built in this build directory");
        return;
    }
    QNetworkAccessManager network;
    testing::ServerProcess server;
    const QUrl url = server.start(binary, QString::fromLatin1(ADMIN_PASSWORD), network);
    if (url.isEmpty()) {
        state.SkipWithError("velmora-server did not start");
        return;
    }
    ServerEndpoint::instance().setServerUrl(url.toString());
    QtClock clock;
    realtime::ClockFrameTicker frames(clock);
    QTemporaryDir secretsDir;
    FileSecretStore secrets(secretsDir.path());
    GraphicFactory factory;
    testing::registerPlainTypes(factory);

    WindowContext context(QStringLiteral("bench"), nullptr, &ServerEndpoint::instance(),
                          std::make_shared<RouteTable>(ProductMode::Full));
    auto *session = context.attach(
        std::make_unique<WindowSession>(WindowSession::Config{url, &network, &secrets, &clock, nullptr}));
    bool signedIn = false, answered = false;
    session->auth().login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD), [&](const Status &s) {
        signedIn = s.ok();
        answered = true;
    });
    if (!waitUntil([&] { return answered; }) || !signedIn) {
        state.SkipWithError("sign-in failed");
        return;
    }
    bool saved = false;
    session->pages().savePage(PROJECT, PAGE, callupPage())->then(nullptr, [&](const ApiOutcome &o) {
        saved = o.ok;
        answered = false;
    });
    if (!waitUntil([&] { return !answered; }) || !saved) {
        state.SkipWithError("the page could not be saved");
        return;
    }
    attachRealtimeStore(context, {&network, &clock, &frames});
    attachLiveData(context, network, clock);
    context.pluginReadiness()->markPluginsReady();

    for (auto _ : state) {
        session->pages().clearCache(); // every call-up reads the page from the server
        auto view = std::make_unique<PreviewView>(context, PreviewRequest{{}, PROJECT, PAGE, {}, {}}, factory,
                                                  nullptr);
        view->resize(1280, 720);
        view->show();
        if (!waitUntil([&] { return allFieldsShowValues(*view); })) {
            state.SkipWithError("not every field received a value");
            return;
        }
        state.PauseTiming();
        view.reset(); // leaving releases the subscriptions
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields"] = FIELDS;
}
BENCHMARK(BM_PreviewCallup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QApplication>(argc, argv);
}
