// Opening a project in the editor over loopback HTTP: the outline of 80 pages
// (stubs only) and the first page of 1,000 graphics, up to its first paint.
#include "page/mixed_page.h"
#include "core/base/virtual_clock.h"
#include "support/test_http_server.h"

#include "document/page_picture.h"
#include "document/project_document.h"
#include "core/page/base_page.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/editor_environment.h"
#include "editor/workspace/editor_workspace.h"
#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"
#include "api/rest/page_service.h"
#include "stores/config_store.h"
#include "stores/page_store.h"

#include "run_benchmarks.h"
#include "silent_dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace velmora {
namespace {

// Times the whole path of each iteration: services and workspace are built, the project is opened,
// and the first page is painted, with teardown at the end of the loop body counted too. Server,
// client and settings are made once before the loop and shared by the iterations.
void BM_OpenProjectToFirstPaint(benchmark::State &state)
{
    QJsonArray outlinePages;
    for (int i = 0; i < 80; ++i)
        outlinePages.append(QJsonObject{{"name", QStringLiteral("Page %1").arg(i)},
                                        {"id", QStringLiteral("page-%1").arg(i)},
                                        {"width", 1920},
                                        {"height", 1080}});
    // The outline's entry 0 and this full record have to carry the same id and name. insert()
    // replaces whatever the generated record held under those keys.
    QJsonObject first = testing::mixedPageRecord(1000);
    first.insert("name", "Page 0");
    first.insert("id", "page-0");
    const testing::CannedReply outline = testing::CannedReply::json(200, QJsonObject{{"success", true},
                                                                                     {"rootPages", outlinePages},
                                                                                     {"groups", QJsonArray{}}});
    const testing::CannedReply page =
        testing::CannedReply::json(200,
                                   QJsonObject{{"code", 0}, {"data", QJsonObject{{"success", true}, {"data", first}}}});

    testing::TestHttpServer server;
    server.start();
    // Requests are told apart by path alone: one ending in "/outline" gets the stubs, and every
    // other request gets the full record of page-0, whichever page it asks for.
    server.setHandler([&](const testing::RecordedRequest &r) { return r.path.endsWith("/outline") ? outline : page; });
    GraphicFactory factory;
    testing::registerPlainTypes(factory);
    QNetworkAccessManager network;
    VirtualClock clock;
    ApiClient::Dependencies deps;
    // baseUrl() is read after start(), once the server is listening.
    deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
    deps.network = &network;
    deps.clock = &clock;
    QTemporaryDir secretDir;
    FileSecretStore secrets(secretDir.path());
    TokenHolder tokens(secrets);
    deps.tokens = &tokens;
    ApiClient client(deps);
    SilentDialogs dialogs;
    // Settings live in memory and are declared before the store whose lambdas capture them by
    // reference. Values written in one iteration are still there in the next.
    QHash<QString, QString> settings;
    ConfigStore config(ConfigStorage{[&](const QString &key) -> std::optional<QString> {
                                         // A missing key gives nullopt, which keeps it distinct
                                         // from a key stored with an empty string.
                                         if (!settings.contains(key))
                                             return std::nullopt;
                                         return settings.value(key);
                                     },
                                     [&](const QString &key, const QString &value) {
                                         settings.insert(key, value);
                                         return Status();
                                     }});

    for (auto _ : state) {
        // A new service per iteration, so pages fetched by the previous one are not reused and
        // both requests go over HTTP again.
        PageService pages(client, clock);
        EditorEnvironment environment;
        environment.config = &config;
        environment.clock = &clock;
        EditorWorkspace workspace(ProjectSource{&pages, "p1"}, factory, dialogs, environment);
        workspace.resize(1600, 1000);
        workspace.open();
        // open() finishes through the event loop. The page must exist in the store before its lazy
        // state is asked for; the wait ends once page-0 is no longer lazy.
        testing::waitUntil([&] { return workspace.store().page("page-0") && !workspace.document().isLazy("page-0"); });
        workspace.canvas().flushPageChange();
        // grab() renders the widget into a pixmap synchronously, so the paint is timed although
        // the window is never shown.
        benchmark::DoNotOptimize(workspace.grab());
        if (workspace.store().pages().size() != 80 || workspace.store().page("page-0")->graphics().size() != 1000)
            state.SkipWithError("project not opened");
    }
}
BENCHMARK(BM_OpenProjectToFirstPaint)->Unit(benchmark::kMillisecond);

// What every server save of the current page adds: painting the whole page
// of 1,000 graphics offscreen and encoding both preview pictures.
void BM_SavePreviewPictures(benchmark::State &state)
{
    // The page is loaded once, outside the timing; only painting and encoding repeat.
    GraphicFactory factory;
    testing::registerPlainTypes(factory);
    BasePage page(nullptr, factory);
    page.fromJSON(testing::mixedPageRecord(1000));
    for (auto _ : state) {
        const PreviewPictures pictures = PreviewPictures::fromPicture(renderPagePicture(page));
        benchmark::DoNotOptimize(pictures.previewSmall.size());
    }
}
BENCHMARK(BM_SavePreviewPictures)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    // QApplication rather than QCoreApplication, because the workspace is a widget and gets
    // painted.
    return velmora::runBenchmarks<QApplication>(argc, argv);
}
