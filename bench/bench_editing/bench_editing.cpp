/*
 * Times single editing steps on large pages: dragging, rotating, box selection, hovering,
 * aligning, pasting and zooming. The pointer rows drive a CanvasInteraction directly with page
 * coordinates, without a window, while the paste row works on the stores and the zoom rows on a
 * real canvas widget or a bare renderer. Each row builds its own fixture before the timed loop,
 * and the loops cycle or toggle their input so that a run of any length stays within the same
 * page.
 */
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/tools/interaction/canvas_interaction.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "core/graphics/event_bus.h"
#include "core/page/page_layout.h"
#include "editor/canvas/canvas_renderer.h"
#include "editor/canvas/canvas_widget.h"
#include "builtin_graphics_page.h"
#include "mixed_page.h"
#include "stores/graphic_store.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QApplication>

#include "run_benchmarks.h"
#include "core/page/page_guides.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace velmora;

namespace {

// A 5,000-graphic page on a 100 x 50 lattice with the first 1,000 selected.
struct EditingPage
{
    // Declaration order matters here: the page is built on the factory, and the interaction on
    // edit and align. Members are destroyed in reverse, so each goes before what it was given.
    GraphicFactory factory;
    std::unique_ptr<BasePage> page = std::make_unique<BasePage>(nullptr, factory);
    PageEditState edit{*page};
    SmartAlignManager align;
    std::unique_ptr<CanvasInteraction> interaction;

    EditingPage()
    {
        QStringList selected;
        for (int i = 0; i < 5000; ++i) {
            // Cells are 50 units apart and graphics 40 x 30, which leaves gaps of 10 and 20. For
            // example, g1234 sits at (1700, 600), and the far corner of the last graphic is at
            // (4990, 2480).
            auto g = std::make_shared<BaseGraphic>(QStringLiteral("rect"), (i % 100) * 50, (i / 100) * 50, 40, 30);
            g->setId(QStringLiteral("g%1").arg(i));
            page->addGraphic(g, true, false);
            if (i < 1000)
                selected << g->id();
        }
        edit.selectMultipleGraphics(selected);
        // 333 is not a multiple of the 50-unit spacing, so the guide line coincides with no
        // graphic's left edge.
        page_guides::addGuideLine(*page, 333, QStringLiteral("vertical"));
        interaction = std::make_unique<CanvasInteraction>(edit, align);
        interaction->setSnapToGrid(true);
    }
};

void BM_DragStep1000SelectedWithSmartGuides(benchmark::State &state)
{
    EditingPage p;
    // (10, 10) lies on g0, which covers 0 to 40 by 0 to 30 and is one of the selected graphics, so
    // the drag concerns the selection.
    p.interaction->press({{10, 10}});
    p.interaction->move({{40, 40}}); // past the click distance: the move has started
    double x = 40;
    for (auto _ : state) {
        // x runs 40, 47 and so on up to 404, then returns to 40, so the drag stays in a bounded
        // area however many iterations are run.
        x = x > 400 ? 40 : x + 7;
        p.interaction->move({{x, 40 + x / 3}});
    }
    // The button is still held at this point; this ends the gesture without a release.
    p.interaction->abort();
}
BENCHMARK(BM_DragStep1000SelectedWithSmartGuides)->Unit(benchmark::kMillisecond);

void BM_RotateStep1000Selected(benchmark::State &state)
{
    EditingPage p;
    // Dereferenced without a check, which relies on the fixture's selection not being empty.
    const SelectionFrame frame = *SelectionFrame::of(p.edit.selectedGraphics());
    p.interaction->press({frame.rotationHandleCentre(1)});
    double angle = 0;
    for (auto _ : state) {
        // The pointer circles the frame's centre at a radius of 300, about 0.1 radian a step, and
        // starts over shortly before a full turn.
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
        // The first corner lies outside all graphics and the second beyond the far corner of the
        // last one, so the rectangle between them covers the whole lattice.
        p.interaction->press({{-5, -5}});
        p.interaction->move({{6000, 3000}});
        p.interaction->release({{6000, 3000}});
    }
}
BENCHMARK(BM_BoxSelectionOverTheWholePage)->Unit(benchmark::kMillisecond);

void BM_HoverHitTest(benchmark::State &state)
{
    EditingPage p;
    // With nothing selected, no selection frame takes part in the test. No press comes first
    // either, so the moves are hovers and not drag steps.
    p.edit.clearSelection();
    double x = 0;
    for (auto _ : state) {
        x = x > 4900 ? 0 : x + 13;
        p.interaction->move({{x, 1234}});
        benchmark::DoNotOptimize(p.interaction->hover());
    }
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMicrosecond);

// Aligning the 1,000 selected graphics of the 5,000: each step moves all of them.
void BM_Align1000Selected(benchmark::State &state)
{
    EditingPage p;
    const QStringList ids = p.edit.selectedGraphicIds();
    bool left = false;
    for (auto _ : state) {
        left = !left;
        page_layout::alignGraphics(*p.page, ids, left ? QStringLiteral("left") : QStringLiteral("right"));
    }
}
// UseRealTime makes the library go by wall-clock time instead of the main thread's CPU time.
BENCHMARK(BM_Align1000Selected)->Unit(benchmark::kMillisecond)->UseRealTime();

// A window's stores with 1,000 graphics copied: one paste is one history entry.
struct ClipboardWindow
{
    // The graphic store is built on the two other stores, and those on the factory and bus, so it
    // is declared last and destroyed first.
    GraphicFactory factory;
    EventBus bus;
    std::unique_ptr<PageStore> pages;
    std::unique_ptr<SelectionStore> selections;
    std::unique_ptr<GraphicStore> graphics;

    ClipboardWindow()
    {
        // Has to come before the first addGraphic, whose result is unwrapped without a check and
        // needs the "rect" type.
        testing::registerPlainTypes(factory);
        pages = std::make_unique<PageStore>(&bus, factory);
        selections = std::make_unique<SelectionStore>(*pages);
        graphics = std::make_unique<GraphicStore>(*pages, *selections, factory);
        QStringList ids;
        for (int i = 0; i < 1000; ++i)
            ids << graphics->addGraphic(QStringLiteral("rect"), (i % 40) * 50, (i / 40) * 50, 40, 30).value()->id();
        // copy takes no ids and works from the selection, so the graphics must be selected first.
        selections->current()->selectMultipleGraphics(ids);
        graphics->copy();
    }
};

void BM_Paste1000Graphics(benchmark::State &state)
{
    ClipboardWindow w;
    BasePage &page = *w.pages->currentPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.graphics->paste());
        // The undo is kept out of the measured time. One undo per paste is enough only as long as
        // a paste is a single history entry.
        state.PauseTiming();
        page.undo(); // the page stays at 1,000 graphics
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste1000Graphics)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 5,000-graphic page in the editor's canvas at 1920 x 1080.
struct ZoomCanvas
{
    // Declared before the canvas, so the list outlives the widget whose source callback reads it.
    std::vector<GraphicPtr> graphics = bench::mixedPage();
    CanvasWidget canvas;
    ZoomCanvas()
    {
        canvas.setPageSize(QSizeF(1920, 1080));
        canvas.setGraphicsSource([this] { return graphics; });
        canvas.resize(1920, 1080);
        canvas.show();
        QApplication::processEvents(); // shown and painted once: the page picture exists
        // Unlike update, repaint paints before it returns, so no paint is left over for the first
        // timed step.
        canvas.repaint();
    }
};

// One wheel notch: the canvas takes the new zoom and repaints the whole window
// (the page picture stretched until the zoom rests).
void BM_ZoomStep5000(benchmark::State &state)
{
    ZoomCanvas z;
    bool zoomedIn = false;
    for (auto _ : state) {
        zoomedIn = !zoomedIn;
        // Alternating between 1.1 and 1.0 makes each call a real change of zoom.
        z.canvas.setZoom(zoomedIn ? 1.1 : 1.0);
        z.canvas.repaint();
    }
    // Checked once, after the last step: if the canvas is no longer waiting to sharpen, the row
    // reports an error instead of a time.
    if (!z.canvas.isSharpening())
        state.SkipWithError("the step drew the page anew");
    state.counters["graphics"] = double(z.graphics.size());
}
BENCHMARK(BM_ZoomStep5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Once the zoom rests: every graphic drawn again at the new scale for the part shown.
void BM_ZoomRestRedraw5000(benchmark::State &state)
{
    const std::vector<GraphicPtr> graphics = bench::mixedPage();
    CanvasRenderer renderer;
    renderer.setPageSize(QSizeF(1920, 1080));
    renderer.setGraphicsSource([&graphics] { return graphics; });
    bool zoomedIn = false;
    for (auto _ : state) {
        zoomedIn = !zoomedIn;
        const double zoom = zoomedIn ? 1.1 : 1.0;
        renderer.setDeviceScale(zoom);
        // At zoom 1.1 the part shown is about 1745 x 982 page units, which at that scale again
        // fills 1920 x 1080 pixels. Both zooms therefore draw a picture of the same size.
        renderer.setViewport(QRectF(0, 0, 1920 / zoom, 1080 / zoom));
        renderer.drawCanvas();
        renderer.flush();
        benchmark::DoNotOptimize(renderer.image().constBits());
    }
    state.counters["graphics"] = double(graphics.size());
}
BENCHMARK(BM_ZoomRestRedraw5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The zoom row creates a widget, which needs a QApplication to exist first.
int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QApplication>(argc, argv);
}
