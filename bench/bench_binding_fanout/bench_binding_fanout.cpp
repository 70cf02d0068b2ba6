#include "core/base/qt_clock.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "data/binding/binding_manager.h"
#include "data/binding/graphic_store_binding_access.h"
#include "data/sources/data_event_bus.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QCoreApplication>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

using namespace velmora;
using namespace velmora::data;

namespace {

// N subscribed tags and M bound graphics (graphic i follows tag i mod N); each
// frame a tenth of the tags change. Measured from the store's publication on
// the data bus to graphics whose drawn configuration is up to date, with the
// window's one repaint request of the frame.
void BM_BindingFanout(benchmark::State &state)
{
    const int tags = int(state.range(0));
    const int graphicsCount = int(state.range(1));
    const int changedPerFrame = tags / 10;

    GraphicFactory factory;
    GraphicTypeInfo info;
    info.type = QStringLiteral("rect");
    info.name = info.type;
    info.constructor = [](double x, double y, double w, double h) {
        return std::make_shared<BaseGraphic>(QStringLiteral("rect"), x, y, w, h);
    };
    factory.registerGraphic(info);
    PageStore pages(nullptr, factory, [](const QString &) {});
    SelectionStore selections(pages);
    GraphicStore graphics(pages, selections, factory);
    if (!pages.currentPage())
        pages.addPage(QStringLiteral("bench"));

    // Each graphic follows one tag and each tag changes at most once a frame,
    // so the graphics handed over are the applied updates.
    std::int64_t repaints = 0;
    std::int64_t applied = 0;
    std::int64_t painted = 0;
    GraphicStoreBindingAccess access(graphics, [&](const QStringList &ids) {
        ++repaints;
        applied += ids.size();
        for (const QString &id : ids)
            painted += graphics.getGraphicById(id)->effectiveConfig().size();
    });
    BindingManager bindings;
    bindings.setGraphicAccess(&access);
    QtClock &clock = QtClock::shared();
    DataEventBus bus(clock);
    bindings.setEventBus(&bus);

    QStringList tagIds;
    for (int t = 0; t < tags; ++t)
        tagIds << QStringLiteral("tag_%1").arg(t);
    BasePage &page = *pages.currentPage();
    for (int i = 0; i < graphicsCount; ++i) {
        const GraphicPtr g =
            factory.createGraphic(QStringLiteral("rect"), (i % 100) * 20, (i / 100) * 20, 18, 18).takeValue();
        page.addGraphic(g, true, false);
        bindings.bind(g->id(), tagIds[i % tags], tagIds[i % tags],
                      {i % 2 ? QStringLiteral("config.customProps.text") : QStringLiteral("config.style.fill")});
    }

    int offset = 0;
    double step = 1;
    for (auto _ : state) {
        for (int i = 0; i < changedPerFrame; ++i) {
            const int t = (offset + i) % tags;
            bus.emitTagChange(TagChange{tagIds[t], double(t) + step, QJsonValue::Undefined, QStringLiteral("good")});
        }
        // The flush the bus listener posted: one repaint request for the frame.
        QCoreApplication::sendPostedEvents(&bindings, QEvent::MetaCall);
        offset = (offset + changedPerFrame) % tags;
        if (offset == 0)
            step += 1;
    }
    state.SetItemsProcessed(applied);
    state.counters["applied_per_frame"] = benchmark::Counter(double(applied) / double(state.iterations()));
    state.counters["repaints_per_frame"] = benchmark::Counter(double(repaints) / double(state.iterations()));
    benchmark::DoNotOptimize(painted);
}
BENCHMARK(BM_BindingFanout)
    ->Args({1000, 1000})
    ->Args({1000, 5000})
    ->Args({10000, 1000})
    ->Args({10000, 5000})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QCoreApplication>(argc, argv);
}
