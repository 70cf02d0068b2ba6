#include "core/draw/base_plugin.h"
#include "core/draw/canvas_2d_backend.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <map>

namespace velmora {
namespace {

// Frames run only when the test says so, at the time it chooses.
class ManualFrames : public FrameScheduler
{
public:
    int requestFrame(std::function<void(qint64)> callback) override
    {
        pending.emplace(++lastHandle, std::move(callback));
        return lastHandle;
    }
    void cancelFrame(int handle) override { pending.erase(handle); }
    // Runs the frame callbacks that were pending; answers how many ran.
    int tick(qint64 nowMs)
    {
        auto due = std::move(pending);
        pending.clear();
        for (auto &[handle, callback] : due)
            callback(nowMs);
        return int(due.size());
    }
    std::map<int, std::function<void(qint64)>> pending;
    int lastHandle = 0;
};

class Box : public BasePlugin
{
public:
    Box(double x, double y, double w, double h) : BasePlugin(QStringLiteral("box"), x, y, w, h) {}
    void render(DrawContext &dc) override
    {
        ++renders;
        dc.fillRoundedRect(dc.bounds(), 0, QStringLiteral("#0000FFFF"));
    }
    void onMounted() override { ++mounted; }
    void onUnmounted() override { ++unmounted; }
    int renders = 0, mounted = 0, unmounted = 0;
};

TEST(Canvas2DBackend, LoopRunsFromConstructionWhileThereIsSomethingToShow)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {100, 100, {}});
    EXPECT_TRUE(backend.loopRunning());
    EXPECT_EQ(frames.tick(0), 1);
    EXPECT_FALSE(backend.loopRunning());  // nothing registered: the loop rests

    auto box = std::make_shared<Box>(10, 10, 20, 20);
    backend.render(box);
    EXPECT_EQ(box->mounted, 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(frames.tick(i * 16), 1);
    EXPECT_EQ(box->renders, 3);
    EXPECT_TRUE(backend.loopRunning());

    backend.remove(box->id());
    EXPECT_EQ(box->unmounted, 1);
    frames.tick(64);
    EXPECT_FALSE(backend.loopRunning());

    backend.setBackgroundPainter([](QPainter &p, const QSize &size) { p.fillRect(QRect(QPoint(), size), Qt::red); });
    frames.tick(80);
    EXPECT_EQ(backend.getContext().pixelColor(50, 50), QColor(Qt::red));
    EXPECT_TRUE(backend.loopRunning());
    backend.destroy();
    EXPECT_FALSE(backend.loopRunning());
    EXPECT_TRUE(frames.pending.empty());
}

TEST(Canvas2DBackend, PanAndScaleMoveThePicture)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {200, 200, {}});
    backend.render(std::make_shared<Box>(10, 10, 20, 20));
    backend.setPan(50, 0);
    backend.setScale(2);
    frames.tick(0);
    // Page (10..30) → canvas 50 + 2 × (10..30) = 70..110.
    EXPECT_EQ(backend.getContext().pixelColor(90, 40), QColor(Qt::blue));
    EXPECT_EQ(backend.getContext().pixelColor(60, 40).alpha(), 0);
}

TEST(Canvas2DBackend, CullsThroughTheGridOnlyWhenEnabledWithAViewport)
{
    const struct {
        const char *name;
        bool culling;
        std::optional<QRectF> viewport;
        int expectedDrawn;
    } cases[] = {
        {"off", false, QRectF(0, 0, 500, 500), 100},
        {"on without viewport", true, std::nullopt, 100},
        {"on with viewport", true, QRectF(0, 0, 500, 500), 6},
    };
    for (const auto &c : cases) {
        ManualFrames frames;
        Canvas2DBackend backend(frames, {100, 100, {}});
        std::vector<std::shared_ptr<Box>> boxes;
        for (int i = 0; i < 100; ++i) {
            boxes.push_back(std::make_shared<Box>(i * 100.0, 0, 10, 10));
            backend.render(boxes.back());
        }
        backend.setViewportCulling(c.culling);
        backend.setViewport(c.viewport);
        frames.tick(0);
        int drawn = 0;
        for (const auto &b : boxes)
            drawn += b->renders;
        // Viewport 0..500 enlarged by 5 % reaches 525: boxes at 0..500.
        EXPECT_EQ(drawn, c.expectedDrawn) << c.name;
        EXPECT_EQ(backend.getStats().visibleCount, c.expectedDrawn) << c.name;
    }
}

TEST(Canvas2DBackend, StatisticsCoverOneSecondOfFrames)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {100, 50, {}});
    auto hidden = std::make_shared<Box>(0, 0, 10, 10);
    hidden->setVisible(false);
    backend.render(std::make_shared<Box>(0, 0, 10, 10));
    backend.render(hidden);
    for (int i = 0; i <= 60; ++i)
        frames.tick(i * 1000 / 60);
    const Canvas2DStats stats = backend.getStats();
    EXPECT_EQ(stats.fps, 60);
    EXPECT_EQ(stats.drawCalls, 60);  // the hidden graphic is never drawn
    EXPECT_EQ(hidden->renders, 0);
    EXPECT_EQ(stats.graphicCount, 2);
    EXPECT_EQ(stats.gpuMemoryEstimate, 100 * 50 * 4 + 2 * 1024);
    EXPECT_EQ(stats.backend, QStringLiteral("canvas"));
    EXPECT_EQ(backend.getMode(), QStringLiteral("canvas"));
}

TEST(Canvas2DBackend, SurvivesAnEmptyCanvasAndClampsTheCullingBuffer)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {0, 0, {}});
    auto box = std::make_shared<Box>(0, 0, 10, 10);
    backend.render(box);
    frames.tick(0);
    EXPECT_EQ(box->renders, 0);
    backend.resize(20, 20);
    frames.tick(16);
    EXPECT_EQ(box->renders, 1);
    backend.setCullingBuffer(7);
    backend.setViewportCulling(true);
    backend.setViewport(QRectF(1000, 1000, 10, 10));
    frames.tick(32);
    EXPECT_EQ(box->renders, 1);  // a buffer clamped to 1 does not reach the box
}

} // namespace
} // namespace velmora
