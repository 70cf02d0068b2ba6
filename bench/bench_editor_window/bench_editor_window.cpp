// The editor window as a user drives it: the workspace with its canvas,
// layer, history and property panels at 1920 x 1080 on one large page, fed
// synthetic pointer events. Each row times one event and everything it sets
// off (queued panel updates, the debounced page redraw, the repaint).
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "core/i18n/message_catalog.h"
#include "document/editor_session.h"
#include "document/project_document.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/panels/layer_panel.h"
#include "editor/workspace/editor_environment.h"
#include "editor/workspace/editor_toolbar.h"
#include "editor/workspace/editor_workspace.h"
#include "packages/plugins/builtin_plugins.h"
#include "stores/config_store.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include "run_benchmarks.h"
#include "silent_dialogs.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace velmora {
namespace {

const QSize WINDOW(1920, 1080);
const QSizeF PAGE(1920, 1080);
const QString PAGE_ID = QStringLiteral("big");
const char *const TYPES[] = {"button", "label", "shape", "textbox", "naive-button", "image"};

// The built-in types, registered once as the program does at start.
GraphicFactory &builtinFactory()
{
    static GraphicFactory &factory = []() -> GraphicFactory & {
        MessageCatalog::instance().loadBuiltinTables();
        PluginRegistrar registrar;
        registerBuiltinPlugins(registrar);
        return GraphicFactory::instance();
    }();
    return factory;
}

// `count` graphics of the six built-in types on a square-ish lattice over
// the page, each with a gap around it, as a crowded plant overview.
struct Lattice
{
    int columns;
    int rows;
    QSizeF cell;

    explicit Lattice(int count) :
        columns(int(std::ceil(std::sqrt(count * PAGE.width() / PAGE.height())))),
        rows((count + columns - 1) / columns),
        cell(PAGE.width() / columns, PAGE.height() / rows)
    {
    }
    QRectF box(int i) const
    {
        return {(i % columns) * cell.width(), (i / columns) * cell.height(), cell.width() * 0.8, cell.height() * 0.8};
    }
    QPointF centre(int column, int row) const { return box(row * columns + column).center(); }
};

QJsonObject projectWith(int count)
{
    GraphicFactory &factory = builtinFactory();
    BasePage page(nullptr, factory);
    page.setId(PAGE_ID);
    const Lattice lattice(count);
    for (int i = 0; i < count; ++i) {
        const QRectF box = lattice.box(i);
        GraphicPtr g =
            factory.createGraphic(QLatin1String(TYPES[i % 6]), box.x(), box.y(), box.width(), box.height()).value();
        g->setId(QStringLiteral("g%1").arg(i));
        page.addGraphic(g, true, false);
    }
    QJsonObject record = page.toJSON();
    record.insert(QStringLiteral("name"), QStringLiteral("Plant overview"));
    record.insert(QStringLiteral("width"), PAGE.width());
    record.insert(QStringLiteral("height"), PAGE.height());
    return {{QStringLiteral("currentPageId"), PAGE_ID}, {QStringLiteral("pages"), QJsonArray{record}}};
}

// One editor window over a local project holding one page of `count` graphics.
class Window
{
public:
    explicit Window(int count) : m_lattice(count)
    {
        m_local.setItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT),
                        QString::fromUtf8(QJsonDocument(projectWith(count)).toJson(QJsonDocument::Compact)));
        EditorEnvironment environment;
        environment.config = &m_config;
        environment.localStore = &m_local;
        // Unsnapped, every pointer step moves the graphic.
        m_config.updateCanvasConfig({{QStringLiteral("snapToGrid"), false}});
        m_workspace = std::make_unique<EditorWorkspace>(ProjectSource{}, builtinFactory(), m_dialogs, environment);
        m_workspace->resize(WINDOW);
        m_workspace->show();
        m_workspace->open();
        m_workspace->canvas().installEventFilter(&m_paints);
        settle();
    }

    BasePage &page() { return *m_workspace->store().page(PAGE_ID); }
    const PageEditState &edit() { return *m_workspace->session().selections().of(&page()); }
    EditorWorkspace &workspace() { return *m_workspace; }
    const Lattice &lattice() const { return m_lattice; }
    int canvasPaints() const { return m_paints.count; }

    void mouse(QEvent::Type type, QPointF pagePoint)
    {
        CanvasWidget &canvas = m_workspace->canvas();
        const QPointF at = canvas.pageToWidget(QRectF(pagePoint, QSizeF())).topLeft();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
    void press(QPointF p) { mouse(QEvent::MouseButtonPress, p); }
    void moveTo(QPointF p) { mouse(QEvent::MouseMove, p); }
    void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p); }

    // Runs what the last event set off: queued updates, the page redraw that
    // waits for a quiet moment, and the repaint of the window.
    void settle()
    {
        QCoreApplication::processEvents();
        m_workspace->canvas().flushPageChange();
        QCoreApplication::processEvents();
    }

private:
    // Counts the canvas's paint events: each row must include its repaint.
    struct PaintCounter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
        int count = 0;
    };

    Lattice m_lattice;
    PaintCounter m_paints;
    QTemporaryDir m_dir;
    LocalStore m_local{m_dir.filePath(QStringLiteral("local.sqlite"))};
    QHash<QString, QString> m_settings;
    ConfigStore m_config{ConfigStorage{[this](const QString &key) -> std::optional<QString> {
                                           if (!m_settings.contains(key))
                                               return std::nullopt;
                                           return m_settings.value(key);
                                       },
                                       [this](const QString &key, const QString &value) {
                                           m_settings.insert(key, value);
                                           return Status();
                                       }}};
    SilentDialogs m_dialogs;
    std::unique_ptr<EditorWorkspace> m_workspace;
};

// A point on the graphic at `column`, `row`, in the part of the page the window shows.
QPointF onGraphic(const Window &w, int column, int row)
{
    return w.lattice().centre(column, row);
}

void countGraphics(benchmark::State &state, Window &w, int paintsBefore)
{
    state.counters["paints"] = benchmark::Counter(w.canvasPaints() - paintsBefore, benchmark::Counter::kAvgIterations);
    state.counters["graphics"] = double(w.page().graphics().size());
    if (int(w.page().graphics().size()) != int(state.range(0)))
        state.SkipWithError("the page did not open");
}

// Pressing on a graphic that is not selected yet selects it.
void BM_WindowPress(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const QPointF targets[] = {onGraphic(w, 10, 8), onGraphic(w, 14, 9)};
    int n = 0;
    const int paintsBefore = w.canvasPaints();
    for (auto _ : state) {
        const QPointF at = targets[n++ % 2];
        w.press(at);
        w.settle();
        state.PauseTiming();
        w.release(at);
        w.settle();
        state.ResumeTiming();
    }
    countGraphics(state, w, paintsBefore);
}
BENCHMARK(BM_WindowPress)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pointer step of a drag of one graphic.
void BM_WindowMove(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const QPointF start = onGraphic(w, 10, 8);
    w.press(start);
    w.moveTo(start + QPointF(12, 6)); // past the click distance: the move has started
    w.settle();
    int step = 0;
    const int paintsBefore = w.canvasPaints();
    for (auto _ : state) {
        step = (step + 1) % 40;
        w.moveTo(start + QPointF(12 + 5 * step, 6 + 2 * step));
        w.settle();
    }
    w.release(start);
    w.settle();
    countGraphics(state, w, paintsBefore);
}
BENCHMARK(BM_WindowMove)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Releasing at the end of a drag of one graphic commits the move.
void BM_WindowRelease(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const QPointF start = onGraphic(w, 10, 8);
    QPointF at = start;
    int n = 0;
    const int paintsBefore = w.canvasPaints();
    for (auto _ : state) {
        state.PauseTiming();
        const QPointF to = at + QPointF(n++ % 2 ? -24 : 24, 0);
        w.press(at);
        w.moveTo((at + to) / 2);
        w.moveTo(to);
        w.settle();
        state.ResumeTiming();
        w.release(to);
        w.settle();
        at = to;
    }
    countGraphics(state, w, paintsBefore);
}
BENCHMARK(BM_WindowRelease)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Select All" in the layer panel, from nothing selected.
void BM_WindowSelectAll(benchmark::State &state)
{
    Window w(int(state.range(0)));
    auto *selectAll = w.workspace().findChild<LayerPanel *>()->findChild<QCheckBox *>();
    const int paintsBefore = w.canvasPaints();
    for (auto _ : state) {
        selectAll->click();
        w.settle();
        state.counters["selected"] = double(w.edit().selectedGraphicIds().size());
        state.PauseTiming();
        selectAll->click();
        w.settle();
        state.ResumeTiming();
    }
    countGraphics(state, w, paintsBefore);
}
BENCHMARK(BM_WindowSelectAll)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo of a drag that moved the top 1,000 graphics (box-selected first).
void BM_WindowUndo(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const Lattice &l = w.lattice();
    const int rows = (1000 + l.columns - 1) / l.columns;
    w.press({-10, -10});
    w.moveTo({PAGE.width() + 10, rows * l.cell.height() - 0.1 * l.cell.height()});
    w.release({PAGE.width() + 10, rows * l.cell.height() - 0.1 * l.cell.height()});
    w.settle();
    const QPointF grip = onGraphic(w, 10, 0);
    w.press(grip);
    w.moveTo(grip + QPointF(20, 15));
    w.moveTo(grip + QPointF(40, 30));
    w.release(grip + QPointF(40, 30));
    w.settle();
    state.counters["moved"] = double(w.edit().selectedGraphicIds().size());
    QAction *undo = w.workspace().toolbar().action(QStringLiteral("undo"));
    QAction *redo = w.workspace().toolbar().action(QStringLiteral("redo"));
    const int paintsBefore = w.canvasPaints();
    for (auto _ : state) {
        undo->trigger();
        w.settle();
        state.PauseTiming();
        redo->trigger();
        w.settle();
        state.ResumeTiming();
    }
    countGraphics(state, w, paintsBefore);
}
BENCHMARK(BM_WindowUndo)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QApplication>(argc, argv);
}
