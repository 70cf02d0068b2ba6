#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/tools/interaction/canvas_interaction.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "stores/page_edit_state.h"

#include <QGuiApplication>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace velmora;

namespace {

// A 5,000-graphic page on a 100 x 50 lattice with the first 1,000 selected.
struct EditingPage
{
    GraphicFactory factory;
    std::unique_ptr<BasePage> page = std::make_unique<BasePage>(nullptr, factory);
    PageEditState edit{*page};
    SmartAlignManager align;
    std::unique_ptr<CanvasInteraction> interaction;

    EditingPage()
    {
        QStringList selected;
        for (int i = 0; i < 5000; ++i) {
            auto g = std::make_shared<BaseGraphic>(QStringLiteral("rect"), (i % 100) * 50, (i / 100) * 50, 40, 30);
            g->setId(QStringLiteral("g%1").arg(i));
            page->addGraphic(g, true, false);
            if (i < 1000)
                selected << g->id();
        }
        edit.selectMultipleGraphics(selected);
        page->addGuideLine(333, QStringLiteral("vertical"));
        interaction = std::make_unique<CanvasInteraction>(edit, align);
        interaction->setSnapToGrid(true);
    }
};

void BM_DragStep1000SelectedWithSmartGuides(benchmark::State &state)
{
    EditingPage p;
    p.interaction->press({{10, 10}});
    p.interaction->move({{40, 40}}); // past the click distance: the move has started
    double x = 40;
    for (auto _ : state) {
        x = x > 400 ? 40 : x + 7;
        p.interaction->move({{x, 40 + x / 3}});
    }
    p.interaction->abort();
}
BENCHMARK(BM_DragStep1000SelectedWithSmartGuides)->Unit(benchmark::kMillisecond);

void BM_RotateStep1000Selected(benchmark::State &state)
{
    EditingPage p;
    const SelectionFrame frame = *SelectionFrame::of(p.edit.selectedGraphics());
    p.interaction->press({frame.rotationHandleCentre(1)});
    double angle = 0;
    for (auto _ : state) {
        angle = angle > 6 ? 0 : angle + 0.1;
        p.interaction->move({frame.rect.center() + QPointF(std::cos(angle), std::sin(angle)) * 300});
    }
    p.interaction->abort();
}
BENCHMARK(BM_RotateStep1000Selected)->Unit(benchmark::kMillisecond);

// What the canvas asks for after every pointer event while 1,000 graphics are selected.
void BM_OverlayOf1000Selected(benchmark::State &state)
{
    EditingPage p;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.interaction->overlay());
}
BENCHMARK(BM_OverlayOf1000Selected)->Unit(benchmark::kMillisecond);

void BM_BoxSelectionOverTheWholePage(benchmark::State &state)
{
    EditingPage p;
    for (auto _ : state) {
        p.interaction->press({{-5, -5}});
        p.interaction->move({{6000, 3000}});
        p.interaction->release({{6000, 3000}});
    }
}
BENCHMARK(BM_BoxSelectionOverTheWholePage)->Unit(benchmark::kMillisecond);

void BM_HoverHitTest(benchmark::State &state)
{
    EditingPage p;
    p.edit.clearSelection();
    double x = 0;
    for (auto _ : state) {
        x = x > 4900 ? 0 : x + 13;
        p.interaction->move({{x, 1234}});
        benchmark::DoNotOptimize(p.interaction->hover());
    }
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QGuiApplication>(argc, argv);
}
