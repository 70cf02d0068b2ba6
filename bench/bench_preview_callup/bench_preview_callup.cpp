// A running page against velmora-server on loopback: calling up a page of
// 1,000 bound fields until every field shows a live value, and the time from
// the server's emission of a value to its paint.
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
#include "preview/preview_surface.h"
#include "preview/preview_view.h"
#include "protocol/tag_value.h"
#include "data/realtime/ws_store.h"
#include "stores/page_store.h"

#include "run_benchmarks.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>

namespace velmora {
namespace {

// Also passed to the server as --bench-fields and used as the minimum graphic count in
// allFieldsShowValues(), so both benchmarks wait for the same number of fields.
constexpr int FIELDS = 1000;
constexpr char ADMIN_PASSWORD[] = "callup-admin-1";
const QString PROJECT = QStringLiteral("demo");
const QString PAGE = QStringLiteral("Callup");
// Text of a field before its first value. callupPage() writes it and callUp() compares against it
// by default, so a live value must never read the same.
const QString UNSET = QStringLiteral("-");

// Spins the event loop until the condition holds; false means the limit passed first. The
// condition is tested before the timer, so one that already holds returns true without handling
// any events. processEvents() does not wait for new events here, so the loop polls without
// sleeping and adds little delay to what is timed.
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
        // Fields alternate between the two sources: even ones follow tank1.level, odd ones
        // tank1.temperature.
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
        // Ties a tag to the source id that the graphics name; the ids here and in the loop above
        // must be built alike.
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
bool allFieldsShowValues(const PreviewView &view, const QString &unset)
{
    const PreviewCanvas *canvas = view.canvas();
    // Checked before the fields, as their texts count only once the view is ready and no longer
    // waiting for live values.
    if (!view.isReady() || view.awaitsLiveValues())
        return false;
    const BasePage *page = canvas ? canvas->currentPage() : nullptr;
    // A page that is missing or only partly filled must not pass, since the loop below would
    // accept an empty one.
    if (!page || page->graphics().size() < size_t(FIELDS))
        return false;
    for (const GraphicPtr &g : page->graphics())
        if (g->effectiveValue(QStringLiteral("customProps.text")).toVariant().toString() == unset)
            return false;
    return true;
}

// velmora-server with the call-up page saved, and a signed-in window with its live-data layer.
struct LoopbackWindow
{
    QNetworkAccessManager network;
    testing::ServerProcess server;
    QtClock clock;
    realtime::ClockFrameTicker frames{clock};
    QTemporaryDir secretsDir;
    std::unique_ptr<FileSecretStore> secrets;
    GraphicFactory factory;
    std::unique_ptr<WindowContext> context;
    // Not owned: the context holds the session that attach() returns.
    WindowSession *session = nullptr;

    // Empty when ready, else why not.
    QString start(const QStringList &serverArguments = {})
    {
        const QString binary = testing::standInServerBinary();
        if (binary.isEmpty())
            return QStringLiteral("velmora-server is not built in this build directory");
        const QUrl url = server.start(binary, QString::fromLatin1(ADMIN_PASSWORD), network,
                                      testing::ServerProcess::Data::Demo, serverArguments);
        if (url.isEmpty())
            return QStringLiteral("velmora-server did not start");
        // The shared endpoint gets its address before the context is built on it.
        ServerEndpoint::instance().setServerUrl(url.toString());
        secrets = std::make_unique<FileSecretStore>(secretsDir.path());
        testing::registerPlainTypes(factory);
        context = std::make_unique<WindowContext>(QStringLiteral("bench"), nullptr, &ServerEndpoint::instance(),
                                                  std::make_shared<RouteTable>(ProductMode::Full));
        session = context->attach(
            std::make_unique<WindowSession>(WindowSession::Config{url, &network, secrets.get(), &clock, nullptr}));
        bool signedIn = false, answered = false;
        session->auth().login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD), [&](const Status &s) {
            signedIn = s.ok();
            answered = true;
        });
        // Sign-in comes first because the save below goes through this session. A timeout and a
        // refusal end in the same message.
        if (!waitUntil([&] { return answered; }) || !signedIn)
            return QStringLiteral("sign-in failed");
        bool saved = false;
        session->pages().savePage(PROJECT, PAGE, callupPage())->then(nullptr, [&](const ApiOutcome &o) {
            saved = o.ok;
            // The flag is still true from the sign-in, so here it works the other way round: the
            // callback clears it and the wait below ends when it is false.
            answered = false;
        });
        if (!waitUntil([&] { return !answered; }) || !saved)
            return QStringLiteral("the page could not be saved");
        attachRealtimeStore(*context, {&network, &clock, &frames});
        attachLiveData(*context, network, clock);
        // This window loads no plugins, so readiness is declared by hand.
        context->pluginReadiness()->markPluginsReady();
        return {};
    }

    // Opens the preview of a page whose fields show `unset` until a value
    // arrives; null when they got no values.
    std::unique_ptr<PreviewView> callUp(const QString &page = PAGE, const QString &unset = UNSET)
    {
        session->pages().clearCache(); // every call-up reads the page from the server
        auto view = std::make_unique<PreviewView>(*context, PreviewRequest{{}, PROJECT, page, {}, {}}, factory,
                                                  nullptr);
        view->resize(1280, 720);
        view->show();
        // Gives up after the default 15 s of waitUntil(); the view is then destroyed and null is
        // returned.
        if (!waitUntil([&] { return allFieldsShowValues(*view, unset); }))
            view.reset();
        return view;
    }
};

void BM_PreviewCallup(benchmark::State &state)
{
    LoopbackWindow window;
    if (const QString failed = window.start(); !failed.isEmpty()) {
        state.SkipWithError(failed.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<PreviewView> view = window.callUp();
        if (!view) {
            state.SkipWithError("not every field received a value");
            return;
        }
        // Closing the view and handling the events this leaves behind is kept out of the figure,
        // which covers the call-up alone.
        state.PauseTiming();
        view.reset(); // leaving releases the subscriptions
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fields"] = FIELDS;
}
// Real time, because much of the wait is spent in the server process and would not show in this
// process's CPU time.
BENCHMARK(BM_PreviewCallup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Stamps every value the server emits and, at the next paint of the preview,
// records how long after its emission it was painted.
class PaintLatencyProbe : public QObject
{
public:
    PaintLatencyProbe(realtime::WsStore &store, QWidget &surface)
    {
        surface.installEventFilter(this);
        // Runs at each publication of the store. Emission stamps and the current time are both
        // milliseconds of the same machine's wall clock, so they can be subtracted. Each entry is
        // noted twice: its arrival delay at once, its stamp until the next paint.
        m_stopListening = store.onFlushed([this](const realtime::TagValueMap &published) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (const realtime::TagEntry &entry : published) {
                m_pending.push_back(entry.timestamp);
                arrivalsMs.push_back(double(now - entry.timestamp));
            }
        });
    }
    // The listener captures this, so it has to be removed before the probe goes. The store must
    // therefore outlive the probe.
    ~PaintLatencyProbe() override { m_stopListening(); }
    std::vector<double> latenciesMs;
    // Emission → the store publishing it: the wire and parsing alone.
    std::vector<double> arrivalsMs;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the widget does, so the time is taken as painting begins.
        // Clearing the list counts each value for one paint only, and returning false lets the
        // paint go ahead.
        if (event->type() == QEvent::Paint) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (qint64 emitted : m_pending)
                latenciesMs.push_back(double(now - emitted));
            m_pending.clear();
        }
        return false;
    }

private:
    std::vector<qint64> m_pending;
    std::function<void()> m_stopListening;
};

// Takes the sorted value at the rounded rank, without interpolating; p runs from 0 to 1. For 1,000
// values and p = 0.99 the index is 0.99 * 999 + 0.5 = 989.51, cut to 989. An empty list gives 0,
// and min() keeps the index inside the list. The list is passed by value because it gets sorted.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Emit → paint over the server's own emissions for a page of FIELDS labels,
// each following its own tag that changes every 100 ms, for at most
// MAX_UPDATES values or WINDOW_MS of wall time, whichever comes first.
void BM_EmitToPaint(benchmark::State &state)
{
    // 1,000 tags changing every 100 ms make about 10,000 values a second, so this is normally
    // reached after about one second and the 20 s window is the fallback.
    constexpr size_t MAX_UPDATES = 10000;
    constexpr int WINDOW_MS = 20000;
    LoopbackWindow window;
    if (const QString failed = window.start({QStringLiteral("--bench-fields"), QString::number(FIELDS)});
        !failed.isEmpty()) {
        state.SkipWithError(failed.toUtf8().constData());
        return;
    }
    // This page is not the one saved by start(); its fields show "--" until a value arrives, so
    // that placeholder is passed along.
    std::unique_ptr<PreviewView> view = window.callUp(QStringLiteral("Bench"), QStringLiteral("--"));
    if (!view) {
        state.SkipWithError("not every field received a value");
        return;
    }
    // Created after the call-up, so the first values are left out of the samples. Being declared
    // last, it is destroyed before the view it watches and the window that holds the store.
    PaintLatencyProbe probe(*window.context->service<realtime::WsStore>(), view->canvas()->surface());
    for (auto _ : state)
        waitUntil([&] { return probe.latenciesMs.size() >= MAX_UPDATES; }, WINDOW_MS);
    state.counters["updates"] = double(probe.latenciesMs.size());
    state.counters["tags"] = FIELDS;
    state.counters["arrive_p50_ms"] = percentile(probe.arrivalsMs, 0.5);
    state.counters["arrive_p99_ms"] = percentile(probe.arrivalsMs, 0.99);
    state.counters["p50_ms"] = percentile(probe.latenciesMs, 0.5);
    state.counters["p99_ms"] = percentile(probe.latenciesMs, 0.99);
}
// A single iteration, because the probe's samples accumulate: a second one would find the limit
// already reached.
BENCHMARK(BM_EmitToPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QApplication>(argc, argv);
}
