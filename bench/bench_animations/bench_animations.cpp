// Loop animations on a full-HD page: one frame of advancing the animations and
// painting every graphic, for 500 and 5,000 graphics with mixed loop types;
// and the frames an idle page asks for (none).
#include "core/animation/animation_types.h"
#include "core/animation/enter_animation_engine.h"
#include "core/animation/frame_clock.h"
#include "core/animation/loop_animation_engine.h"
#include "core/base/virtual_clock.h"
#include "core/draw/canvas_2d_backend.h"
#include "packages/plugins/basic/shape/shape_plugin.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonObject>

namespace velmora {
namespace {

const QSize PAGE(1920, 1080);

// Graphics spread over the page, every one with a loop: the ten types in turn,
// half asked for through "loop-<type>", half through loopEnabled.
std::vector<GraphicPtr> loopingPage(int count, bool enabled = true)
{
    std::vector<QString> types;
    for (const NamedLabel &loop : loopAnimationLabels())
        if (loop.name != QLatin1String("none"))
            types.push_back(loop.name);
    std::vector<GraphicPtr> page;
    const int columns = count > 1000 ? 100 : 25;
    const double cellW = PAGE.width() / double(columns);
    const double cellH = PAGE.height() / double((count + columns - 1) / columns);
    for (int i = 0; i < count; ++i) {
        auto g = std::make_shared<ShapePlugin>((i % columns) * cellW, (i / columns) * cellH, cellW * 0.8, cellH * 0.8);
        const QString type = types[size_t(i) % types.size()];
        const QJsonObject animation = i % 2 == 0 ? QJsonObject{{"enabled", enabled},
                                                               {"type", QString(QStringLiteral("loop-") + type)},
                                                               {"duration", 1 + (i % 3) * 0.5}}
                                                 : QJsonObject{{"enabled", false},
                                                               {"type", "fade-in"},
                                                               {"loopEnabled", enabled},
                                                               {"loopType", type},
                                                               {"loopDuration", 800 + (i % 4) * 300},
                                                               {"loopSpeed", 1 + (i % 2)}};
        g->update({{QStringLiteral("animation"), animation}});
        g->setZIndex(i);
        page.push_back(g);
    }
    return page;
}

void BM_LoopAnimations(benchmark::State &state)
{
    const int count = int(state.range(0));
    VirtualClock clock;
    FrameClock frames(clock);
    LoopAnimationEngine loop(clock, &frames);
    Canvas2DBackend backend(frames, {PAGE.width(), PAGE.height(), {}});
    backend.setAnimationHooks({nullptr, &loop});
    for (const GraphicPtr &g : loopingPage(count))
        backend.render(g);
    clock.advance(FrameClock::DEFAULT_INTERVAL_MS); // first frame: loops start, pictures warm
    for (auto _ : state) {
        clock.advance(FrameClock::DEFAULT_INTERVAL_MS);
        benchmark::DoNotOptimize(backend.getContext().constBits());
    }
    state.counters["graphics"] = count;
    state.counters["drawn"] = backend.getStats().visibleCount;
}
BENCHMARK(BM_LoopAnimations)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// A page whose animations are all off, shown for ten seconds of virtual time:
// the window's frame clock delivers nothing.
void BM_IdlePageFrames(benchmark::State &state)
{
    const std::vector<GraphicPtr> graphics = loopingPage(500, false);
    double framesPerSecond = 0;
    for (auto _ : state) {
        VirtualClock clock;
        FrameClock frames(clock);
        EnterAnimationEngine enter(clock, frames);
        LoopAnimationEngine loop(clock, &frames);
        for (const GraphicPtr &g : graphics)
            enter.play(*g);
        clock.advance(10'000);
        framesPerSecond = double(frames.framesDelivered()) / 10;
    }
    state.counters["frames_per_second"] = framesPerSecond;
}
BENCHMARK(BM_IdlePageFrames)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QGuiApplication>(argc, argv);
}
