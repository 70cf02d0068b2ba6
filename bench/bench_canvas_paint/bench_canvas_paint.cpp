// Painting a large page: a full repaint of 5,000 mixed graphics, the first
// repaint of a newly opened page, a partial repaint after one graphic moved,
// a pan across the page with culling, and a long trend line decimated to the
// pixel columns of a wide chart.
#include "core/chart/cartesian_chart_painter.h"
#include "core/draw/canvas_2d_backend.h"
#include "editor/canvas/canvas_renderer.h"
#include "builtin_graphics_page.h"

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include <map>

namespace velmora {
namespace {

using bench::GRAPHIC_COUNT;
using bench::mixedPage;
const QSizeF PAGE(1920, 1080);

struct Page
{
    std::vector<GraphicPtr> graphics = mixedPage();
    CanvasRenderer renderer;
    Page()
    {
        renderer.setPageSize(PAGE);
        renderer.setGraphicsSource([this] { return graphics; });
        renderer.drawCanvas();
        renderer.flush(); // warm caches (sorting, shadows, glyphs)
    }
};

void BM_FullRepaint(benchmark::State &state)
{
    Page page;
    for (auto _ : state) {
        page.renderer.drawCanvas();
        page.renderer.flush();
        benchmark::DoNotOptimize(page.renderer.image().constBits());
    }
    state.counters["graphics"] = GRAPHIC_COUNT;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// Opening the page again: the first repaint of a new renderer draws every
// graphic into a fresh picture (shadows and glyphs stay cached process-wide).
void BM_FirstRepaint(benchmark::State &state)
{
    const std::vector<GraphicPtr> graphics = mixedPage();
    for (auto _ : state) {
        CanvasRenderer renderer;
        renderer.setPageSize(PAGE);
        renderer.setGraphicsSource([&graphics] { return graphics; });
        renderer.drawCanvas();
        renderer.flush();
        benchmark::DoNotOptimize(renderer.image().constBits());
    }
    state.counters["graphics"] = GRAPHIC_COUNT;
}
BENCHMARK(BM_FirstRepaint)->Unit(benchmark::kMillisecond);

void BM_PartialRepaintOneMovedGraphic(benchmark::State &state)
{
    Page page;
    const GraphicPtr moved = page.graphics[GRAPHIC_COUNT / 2];
    double dx = 3;
    for (auto _ : state) {
        const QRectF before = CanvasRenderer::dirtyRectFor(*moved);
        const QPointF p = moved->getPosition();
        dx = p.x() > 1800 ? -3 : (p.x() < 100 ? 3 : dx);
        moved->setPosition(p.x() + dx, p.y());
        page.renderer.graphicChanged(moved->id());
        page.renderer.drawCanvas(true, before.united(CanvasRenderer::dirtyRectFor(*moved)));
        page.renderer.flush();
        benchmark::DoNotOptimize(page.renderer.image().constBits());
    }
    state.counters["drawn"] = page.renderer.lastDraw().drawnGraphics;
}
BENCHMARK(BM_PartialRepaintOneMovedGraphic)->Unit(benchmark::kMillisecond);

class ManualFrames : public FrameScheduler
{
public:
    int requestFrame(std::function<void(qint64)> callback) override
    {
        m_pending.emplace(++m_last, std::move(callback));
        return m_last;
    }
    void cancelFrame(int handle) override { m_pending.erase(handle); }
    void tick(qint64 now)
    {
        auto due = std::move(m_pending);
        m_pending.clear();
        for (auto &[handle, callback] : due)
            callback(now);
    }

private:
    std::map<int, std::function<void(qint64)>> m_pending;
    int m_last = 0;
};

// The preview canvas shows a 960×540 window onto the page at 1:1 and pans
// across it; culling keeps each frame to the graphics in view.
void BM_PanWithCulling(benchmark::State &state)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {960, 540, {}});
    for (const GraphicPtr &g : mixedPage())
        backend.render(g);
    backend.setViewportCulling(true);
    qint64 now = 0;
    double panX = 0;
    for (auto _ : state) {
        panX = panX + 24 > PAGE.width() - 960 ? 0 : panX + 24;
        backend.setPan(-panX, -270);
        backend.setViewport(QRectF(panX, 270, 960, 540));
        frames.tick(now += 16);
        benchmark::DoNotOptimize(backend.getContext().constBits());
    }
    state.counters["visible"] = backend.getStats().visibleCount;
}
BENCHMARK(BM_PanWithCulling)->Unit(benchmark::kMillisecond);

// A trend of 1,000,000 samples painted 1,600 px wide: decimation to min/max
// per pixel column, axes and the line, into a fresh picture each time.
void BM_LineChartMillionPoints(benchmark::State &state)
{
    chart::CartesianChart trend;
    trend.xAxis = chart::AxisKind::Time;
    chart::Series series;
    series.name = QStringLiteral("flow");
    const size_t count = 1'000'000;
    series.x.reserve(count);
    series.y.reserve(count);
    const double start = 1.7e12;
    for (size_t i = 0; i < count; ++i) {
        series.x.push_back(start + double(i) * 100);
        series.y.push_back(50 + 30 * std::sin(double(i) / 2000.0) + double(i % 97) / 10.0);
    }
    trend.series.push_back(std::move(series));
    QImage image(1600, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        chart::CartesianChartPainter::paint(painter, QRectF(0, 0, 1600, 400), trend);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = double(count);
}
BENCHMARK(BM_LineChartMillionPoints)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    return velmora::runBenchmarks<QGuiApplication>(argc, argv);
}
