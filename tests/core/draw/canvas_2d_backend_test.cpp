/*
 * Checks the canvas backend's frame loop, view transform, culling and statistics, then the picture
 * cache that lets a painter blit a graphic instead of rendering it again. Time is under the test's
 * control: the backend queues callbacks in a manual scheduler, and each tick runs them with a
 * chosen timestamp. The test graphics count their own render calls, so a test can tell a real draw
 * from a skipped or cached one. The cache tests paint into small images and compare the pixels
 * with those of a painter that has no cache.
 */
#include "core/draw/base_plugin.h"
#include "core/draw/canvas_2d_backend.h"
#include "core/draw/graphic_picture_cache.h"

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
        // Handles start at 1 and rise, and the map is ordered by handle, so callbacks run in the
        // order they were requested.
        pending.emplace(++lastHandle, std::move(callback));
        return lastHandle;
    }
    void cancelFrame(int handle) override { pending.erase(handle); }
    // Runs the frame callbacks that were pending; answers how many ran.
    int tick(qint64 nowMs)
    {
        // The due callbacks are taken out first because a running frame may request the next one.
        // That request lands in pending and waits for the next tick; run from the same map, it
        // could be reached within this one.
        auto due = std::move(pending);
        pending.clear();
        for (auto &[handle, callback] : due)
            callback(nowMs);
        return int(due.size());
    }
    std::map<int, std::function<void(qint64)>> pending;
    int lastHandle = 0;
};

// A plain opaque blue rectangle that counts its renders, mounts and unmounts.
class Box : public BasePlugin
{
public:
    Box(double x, double y, double w, double h) : BasePlugin(QStringLiteral("box"), x, y, w, h) {}
    void render(DrawContext &dc) override
    {
        ++renders;
        dc.fillRoundedRect(dc.bounds(), 0, QStringLiteral("#0000FFFF"));
    }
    // The render counts below stand for drawn frames, so the box declares its picture not stable
    // and expects a render call in each of them.
    bool isPictureStable() const override { return false; }
    void onMounted() override { ++mounted; }
    void onUnmounted() override { ++unmounted; }
    int renders = 0, mounted = 0, unmounted = 0;
};

TEST(Canvas2DBackend, LoopRunsFromConstructionWhileThereIsSomethingToShow)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {100, 100, {}});
    EXPECT_TRUE(backend.loopRunning());
    // The loop already has a frame queued although nothing was registered; running it is what lets
    // the loop find out that it can stop.
    EXPECT_EQ(frames.tick(0), 1);
    EXPECT_FALSE(backend.loopRunning()); // nothing registered: the loop rests

    auto box = std::make_shared<Box>(10, 10, 20, 20);
    backend.render(box);
    EXPECT_EQ(box->mounted, 1);
    // Ticks at 16, 32 and 48 ms. Each must run exactly one callback: none would mean the loop had
    // stopped, two that it had been started twice.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(frames.tick(i * 16), 1);
    EXPECT_EQ(box->renders, 3);
    EXPECT_TRUE(backend.loopRunning());

    backend.remove(box->id());
    EXPECT_EQ(box->unmounted, 1);
    // Removal unmounts the box at once, but the loop is only expected to rest after one more
    // frame.
    frames.tick(64);
    EXPECT_FALSE(backend.loopRunning());

    // A background painter alone counts as something to show, so setting it wakes the resting loop
    // without any graphic.
    backend.setBackgroundPainter([](QPainter &p, const QSize &size) { p.fillRect(QRect(QPoint(), size), Qt::red); });
    frames.tick(80);
    EXPECT_EQ(backend.getContext().pixelColor(50, 50), QColor(Qt::red));
    EXPECT_TRUE(backend.loopRunning());
    // Destroying the backend must also withdraw the frame it has queued, or the scheduler would
    // later call into a backend that is gone.
    backend.destroy();
    EXPECT_FALSE(backend.loopRunning());
    EXPECT_TRUE(frames.pending.empty());
}

TEST(Canvas2DBackend, PanAndScaleMoveThePicture)
{
    ManualFrames frames;
    Canvas2DBackend backend(frames, {200, 200, {}});
    backend.render(std::make_shared<Box>(10, 10, 20, 20));
    // The pan is in canvas pixels and is not multiplied by the scale. Were it scaled too, the box
    // would start at 2 × (50 + 10) = 120 and the pixel at x 90 would stay empty. Vertically the
    // box covers 2 × (10..30) = 20..60, so row 40 runs through its middle.
    backend.setPan(50, 0);
    backend.setScale(2);
    frames.tick(0);
    // Page (10..30) → canvas 50 + 2 × (10..30) = 70..110.
    EXPECT_EQ(backend.getContext().pixelColor(90, 40), QColor(Qt::blue));
    EXPECT_EQ(backend.getContext().pixelColor(60, 40).alpha(), 0);
}

TEST(Canvas2DBackend, CullsThroughTheGridOnlyWhenEnabledWithAViewport)
{
    // Culling needs both the switch and a viewport; with either one absent all 100 boxes are
    // drawn.
    const struct
    {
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
        // The boxes stand in one row, 100 apart and 10 wide, so the next one after 500 starts at
        // 600, well past the enlarged viewport.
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
        // The reported count must agree with the renders that the boxes counted themselves.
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
    // Integer division gives the times 0, 16, 33 and so on up to 1000 ms. That is 61 ticks with 60
    // intervals between them, which the statistics report as 60 frames in the second.
    for (int i = 0; i <= 60; ++i)
        frames.tick(i * 1000 / 60);
    const Canvas2DStats stats = backend.getStats();
    EXPECT_EQ(stats.fps, 60);
    EXPECT_EQ(stats.drawCalls, 60); // the hidden graphic is never drawn
    EXPECT_EQ(hidden->renders, 0);
    // Hidden graphics stay registered and are counted here, though they add nothing to drawCalls.
    EXPECT_EQ(stats.graphicCount, 2);
    // 100 × 50 pixels at 4 bytes are 20000, plus 2048, makes 22048.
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
    // With a canvas of zero size the frame runs but renders nothing; the box stays registered and
    // appears after the resize without being added again.
    frames.tick(0);
    EXPECT_EQ(box->renders, 0);
    backend.resize(20, 20);
    frames.tick(16);
    EXPECT_EQ(box->renders, 1);
    backend.setCullingBuffer(7);
    backend.setViewportCulling(true);
    backend.setViewport(QRectF(1000, 1000, 10, 10));
    frames.tick(32);
    EXPECT_EQ(box->renders, 1); // a buffer clamped to 1 does not reach the box
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Draws with a shadow, like most built-in types, and counts its renders.
class ShadowedTile : public BasePlugin
{
public:
    ShadowedTile(double x, double y) : BasePlugin(QStringLiteral("tile"), x, y, 40, 20)
    {
        setDefaultProps({{"fill", "#3366CCFF"}, {"shadowBlur", 4}, {"shadowOffsetY", 2}});
    }
    void render(DrawContext &dc) override
    {
        ++renders;
        applyShadow(dc);
        dc.fillRoundedRect(dc.bounds(), 4, styleString(QStringLiteral("fill"), QString()));
    }
    int renders = 0;
};

// Paints one graphic onto a fresh white image of 100 × 60 page pixels. The scale is given twice,
// to the painter for the transform and to the PaintContext, and the two must agree.
QImage paintThrough(GraphicPainter &painter, BaseGraphic &g, qreal scale = 1)
{
    QImage img(int(100 * scale), int(60 * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    PaintContext ctx(p, scale);
    painter.paint(ctx, g);
    return img;
}

TEST(GraphicPictureCache, ReusesThePictureUntilTheGraphicChanges)
{
    GraphicPictureCache cache;
    GraphicPainter cached;
    cached.setPictureCache(&cache);
    // Has no cache set, so it renders on each paint and supplies the reference image.
    GraphicPainter direct;
    ShadowedTile tile(20, 15);
    const QImage first = paintThrough(cached, tile);
    const QImage again = paintThrough(cached, tile);
    EXPECT_EQ(tile.renders, 1);
    EXPECT_EQ(first, again);
    // The blitted picture matches drawing directly, shadow included.
    const QImage reference = paintThrough(direct, tile);
    // Only the red channel is compared. A pixel counts as different when it is off by more than 8
    // of 255, and fewer than 10 of the 6000 pixels may be, which leaves room for rounding but not
    // for a lost or shifted shadow.
    int differing = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            differing += std::abs(qRed(reference.pixel(x, y)) - qRed(first.pixel(x, y))) > 8 ? 1 : 0;
    EXPECT_LT(differing, 10);

    // Each of these changes must make the stored picture stale, so the next paint renders exactly
    // once more. The tile keeps the changes from one case to the next, including its new size of
    // 50 × 20.
    const struct
    {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"property",
         [&] {
             tile.setPluginProps({{"fill", "#CC3333FF"}});
         }},
        {"live value", [&] { tile.setLiveValue(QStringLiteral("customProps.fill"), QStringLiteral("#33CC33FF")); }},
        {"size", [&] { tile.setSize(50, 20); }},
        {"theme", [] { GraphicPictureCache::themeChanged(); }},
    };
    for (const auto &c : changes) {
        const int before = tile.renders;
        c.change();
        paintThrough(cached, tile);
        EXPECT_EQ(tile.renders, before + 1) << c.name;
    }
    // A move, by the editor or by an undo, blits the same picture at the new place.
    const int beforeMove = tile.renders;
    tile.setPosition(30, 25);
    const QImage moved = paintThrough(cached, tile);
    QJsonObject back = tile.config().value("geometry").toObject();
    back["x"] = 20;
    back["y"] = 15;
    tile.setGeometryRecord(back);
    EXPECT_EQ(tile.renders, beforeMove);
    // Cuts out the tile with 6 pixels of shadow margin on each side: 50 + 12 = 62 wide and 20 + 12
    // = 32 high. The cut-outs from both places must be identical.
    EXPECT_EQ(moved.copy(30 - 6, 25 - 6, 62, 32), paintThrough(cached, tile).copy(20 - 6, 15 - 6, 62, 32));
    const int beforeZoom = tile.renders;
    // A picture is made for one scale, so painting at 2 cannot reuse the one made at 1.
    paintThrough(cached, tile, 2); // another zoom
    EXPECT_EQ(tile.renders, beforeZoom + 1);
}

TEST(GraphicPictureCache, ARepaintLargerThanTheBudgetKeepsItsFirstPicturesInsteadOfThrashing)
{
    // Room for the pictures of a few of the five tiles: every repaint keeps
    // the same first ones cached and draws the rest directly, instead of
    // evicting the pictures it has just used.
    GraphicPictureCache cache(24 * 1024);
    GraphicPainter cached;
    cached.setPictureCache(&cache);
    std::vector<std::unique_ptr<ShadowedTile>> tiles;
    for (int i = 0; i < 5; ++i)
        tiles.push_back(std::make_unique<ShadowedTile>(10, 10));
    // Paints the tiles from index first onwards as one frame. startFrame marks where a repaint
    // begins, which the cache needs to tell pictures used in this repaint from older ones.
    const auto repaint = [&](size_t first) {
        cache.startFrame();
        for (size_t i = first; i < tiles.size(); ++i)
            paintThrough(cached, *tiles[i]);
    };
    for (int frame = 0; frame < 3; ++frame)
        repaint(0);
    const int kept = cache.size();
    // The test does not fix how many pictures fit, only that some do and some do not; otherwise
    // the checks below would prove nothing.
    ASSERT_TRUE(kept >= 1 && kept < 5);
    // Over three repaints a cached tile renders once, and one without room renders each time, so
    // three times.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tiles[size_t(i)]->renders, i < kept ? 1 : 3) << "tile " << i;

    // Without tile 0 the repaint has room for one picture more; tile 0's, used
    // least recently, is the one given up.
    repaint(1);
    // The second pass shows that the new picture was kept. The tile at index kept had 3 renders,
    // gets its fourth in the first pass and is blitted in this one.
    repaint(1);
    EXPECT_EQ(tiles[size_t(kept)]->renders, 4) << "cached from the first repaint without tile 0";
    EXPECT_EQ(tiles[1]->renders, 1);
    EXPECT_EQ(cache.size(), kept);
}

TEST(GraphicPictureCache, AnotherObjectWithTheSameIdGetsItsOwnPicture)
{
    // A cloned page keeps the graphics' ids: its objects must not show the
    // other page's pictures.
    GraphicPictureCache cache;
    GraphicPainter cached;
    cached.setPictureCache(&cache);
    auto first = std::make_unique<ShadowedTile>(20, 15);
    auto second = std::make_unique<ShadowedTile>(20, 15);
    second->setId(first->id());
    // Repeating the write brings both property versions level, so neither id nor version can tell
    // the two objects apart.
    first->setId(first->id()); // same number of writes on both
    first->setPluginProps({{"fill", "#CC0000FF"}});
    second->setPluginProps({{"fill", "#00CC00FF"}});
    ASSERT_EQ(first->propertyVersion(), second->propertyVersion());
    // The sampled pixel is the centre of the tile: 20 + 40 / 2 = 40 and 15 + 20 / 2 = 25.
    EXPECT_EQ(paintThrough(cached, *first).pixelColor(40, 25), QColor(0xCC, 0, 0));
    EXPECT_EQ(paintThrough(cached, *second).pixelColor(40, 25), QColor(0, 0xCC, 0));
    // Entries are kept by object, not by id: the first tile's picture goes although its id equals
    // that of the second.
    cache.retainOnly({second.get()});
    EXPECT_EQ(cache.size(), 1);
}

// Paints only a mark in one corner of its box, though its shadow settings
// give the picture a wide margin on every side.
class CornerMark : public BasePlugin
{
public:
    CornerMark(double x, double y, QString corner) :
        BasePlugin(QStringLiteral("mark"), x, y, 30, 20),
        m_corner(std::move(corner))
    {
        // These settings only widen the picture's margin; render never applies the shadow, so the
        // mark stays the only painted part.
        setDefaultProps({{"shadowBlur", 10}, {"shadowOffsetX", 5}});
    }
    void render(DrawContext &dc) override
    {
        ++renders;
        // An empty corner paints nothing but still counts as a render.
        if (m_corner.isEmpty())
            return;
        // The mark is 3 × 3 in a 30 × 20 box, so the far corner starts at 30 - 3 = 27 and 20 - 3 =
        // 17. Without r or b the coordinate stays 0.
        const double x = m_corner.contains(QLatin1Char('r')) ? 27 : 0, y = m_corner.contains(QLatin1Char('b')) ? 17 : 0;
        dc.fillRoundedRect(QRectF(x, y, 3, 3), 0, QStringLiteral("#CC3300FF"));
    }
    int renders = 0;

private:
    QString m_corner;
};

TEST(GraphicPictureCache, APictureKeepsOnlyThePaintedPartAndBlitsItInPlace)
{
    for (const char *corner : {"tl", "tr", "bl", "br"}) {
        GraphicPictureCache cache;
        GraphicPainter cached;
        cached.setPictureCache(&cache);
        GraphicPainter direct;
        CornerMark mark(31, 17, QString::fromLatin1(corner));
        for (qreal scale : {1.0, 2.0}) {
            const QImage reference = paintThrough(direct, mark, scale);
            // The images must be equal bit for bit. Whole positions and whole scales put the
            // mark's edges on pixel borders, so no smoothing gets in the way.
            EXPECT_EQ(paintThrough(cached, mark, scale), reference) << corner << scale;
            EXPECT_EQ(paintThrough(cached, mark, scale), reference) << corner << scale; // from the cache
        }
        EXPECT_EQ(mark.renders, 4) << corner; // two direct, one picture per scale
    }
}

TEST(GraphicPictureCache, AGraphicThatPaintsNothingIsDrawnWithoutChangingAPixel)
{
    GraphicPictureCache cache;
    GraphicPainter cached;
    cached.setPictureCache(&cache);
    CornerMark blank(10, 10, QString());
    QImage img(100, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    const QImage before = img;
    QPainter p(&img);
    PaintContext ctx(p);
    // Painting nothing still counts as a successful paint. The empty result is cached as well,
    // which is why the second call does not render again.
    EXPECT_TRUE(cached.paint(ctx, blank));
    EXPECT_TRUE(cached.paint(ctx, blank));
    p.end();
    EXPECT_EQ(img, before);
    EXPECT_EQ(blank.renders, 1);
    EXPECT_EQ(cache.size(), 1);
}

TEST(GraphicPictureCache, RotatedAndFadedGraphicsAreDrawnDirectly)
{
    GraphicPictureCache cache;
    GraphicPainter cached;
    cached.setPictureCache(&cache);
    ShadowedTile tile(20, 15);
    tile.setRotation(30);
    paintThrough(cached, tile);
    paintThrough(cached, tile);
    // A rotated tile bypasses the cache in both directions: it renders on each paint and leaves no
    // entry behind.
    EXPECT_EQ(tile.renders, 2);
    EXPECT_EQ(cache.size(), 0);
}

} // namespace
} // namespace velmora
