/*
 * Covers the canvas renderer, the background image loader and the network fetcher behind it. For
 * the renderer, drawCanvas only records a request and flush carries out what has gathered as one
 * draw; the tests then look at render counts, lastDraw and pixels of the image. For the loader, a
 * scripted fetcher holds on to the callbacks, so a test decides when a fetch ends and whether it
 * succeeds. The network fetcher is tested only with addresses it must refuse.
 */
#include "core/draw/base_plugin.h"
#include "editor/canvas/background_image_loader.h"
#include "editor/canvas/canvas_renderer.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>
#include <stdexcept>
#include <utility>

namespace velmora {
namespace {

// A canvas graphic that fills its box and counts its renders.
class CountingGraphic : public BasePlugin
{
public:
    CountingGraphic(double x, double y, double w, double h, QString color = QStringLiteral("#FF0000FF")) :
        BasePlugin(QStringLiteral("counting"), x, y, w, h),
        m_color(std::move(color))
    {
    }
    void render(DrawContext &dc) override
    {
        ++renders;
        dc.fillRoundedRect(dc.bounds(), 0, m_color);
    }
    // Drawn every time, so the test sees each paint.
    bool isPictureStable() const override { return false; }
    int renders = 0;

private:
    QString m_color;
};

// A canvas graphic painted through the picture cache: solid, its colour in "fill".
class CachedTile : public BasePlugin
{
public:
    CachedTile(double x, double y, double w, double h) : BasePlugin(QStringLiteral("tile"), x, y, w, h)
    {
        // The fill is a default property read through styleString, so a live value set on
        // customProps.fill can replace it at the next render.
        setDefaultProps({{"fill", "#0000FFFF"}});
    }
    void render(DrawContext &dc) override
    {
        // Grows only when the tile is really rendered; a blit from the picture cache leaves it
        // alone.
        ++renders;
        dc.fillRoundedRect(dc.bounds(), 0, styleString(QStringLiteral("fill"), QString()));
    }
    int renders = 0;
};

// A 400 by 300 page whose graphics list belongs to the test. The renderer pulls the list through
// the source function, so code that changes the vector directly must call invalidateGraphics
// itself.
struct Fixture
{
    std::vector<GraphicPtr> graphics;
    CanvasRenderer renderer;

    Fixture()
    {
        renderer.setPageSize(QSizeF(400, 300));
        // Captures this, so a Fixture must stay at the address where it was built.
        renderer.setGraphicsSource([this] { return graphics; });
    }
    std::shared_ptr<CountingGraphic> add(double x, double y, double w = 20, double h = 20,
                                         const QString &color = QStringLiteral("#FF0000FF"))
    {
        auto g = std::make_shared<CountingGraphic>(x, y, w, h, color);
        // The z-index is the number of graphics already present, so the first gets 0, the second
        // 1, and later ones lie on top.
        g->setZIndex(double(graphics.size()));
        graphics.push_back(g);
        renderer.invalidateGraphics();
        return g;
    }
    int totalRenders() const
    {
        int n = 0;
        // The cast is valid only for graphics made by add; a test that pushes another type into
        // the vector must not call this.
        for (const auto &g : graphics)
            n += std::static_pointer_cast<CountingGraphic>(g)->renders;
        return n;
    }
};

TEST(CanvasRenderer, PartialAndFullRequestsInOneFrameGiveOneFullDraw)
{
    // Two partial rectangles become their bounding box: 0..10 and 50..60 give 0..60, gap included.
    // A full request, or a partial one without a rectangle, widens the frame to the whole page
    // whatever the order.
    const struct
    {
        const char *name;
        std::vector<DrawRequestCoalescer::Request> requests;
        bool expectFull;
        QRectF expectArea;
    } cases[] = {
        {"partial then full", {{true, QRectF(0, 0, 10, 10)}, {false, {}}}, true, QRectF(0, 0, 400, 300)},
        {"full then partial", {{false, {}}, {true, QRectF(0, 0, 10, 10)}}, true, QRectF(0, 0, 400, 300)},
        {"two partials unite",
         {{true, QRectF(0, 0, 10, 10)}, {true, QRectF(50, 50, 10, 10)}},
         false,
         QRectF(0, 0, 60, 60)},
        {"partial without rect", {{true, QRectF(0, 0, 10, 10)}, {true, {}}}, true, QRectF(0, 0, 400, 300)},
    };
    for (const auto &c : cases) {
        Fixture f;
        auto g = f.add(5, 5);
        int framesAsked = 0;
        for (const auto &r : c.requests)
            framesAsked += f.renderer.drawCanvas(r.partial, r.dirtyRect) ? 1 : 0;
        // drawCanvas returns true when a new frame has to be scheduled. The second request joins
        // the first one's frame, so only one of the two calls says yes.
        EXPECT_EQ(framesAsked, 1) << c.name;
        const auto area = f.renderer.flush();
        ASSERT_TRUE(area) << c.name;
        EXPECT_EQ(*area, c.expectArea) << c.name;
        EXPECT_EQ(f.renderer.lastDraw().full, c.expectFull) << c.name;
        // The graphic spans 5..25 and so meets the dirty area in each case; a count of 2 would
        // mean the requests were drawn separately.
        EXPECT_EQ(g->renders, 1) << c.name;
        EXPECT_FALSE(f.renderer.flush()) << c.name; // nothing left pending
    }
}

TEST(CanvasRenderer, CullingStartsAtTwoHundredGraphicsWithAViewport)
{
    // One below the threshold and exactly on it, so an off-by-one in the comparison shows up.
    for (const int count : {199, 200}) {
        Fixture f;
        f.renderer.setPageSize(QSizeF(20000, 300));
        for (int i = 0; i < count; ++i)
            f.add(i * 100.0, 10);
        f.renderer.setViewport(QRectF(0, 0, 1000, 300));
        f.renderer.drawCanvas();
        f.renderer.flush();
        // Viewport 0..1000 enlarged by 5 %: -50..1050, so graphics at x 0..1000 draw.
        const int expected = count < 200 ? count : 11;
        EXPECT_EQ(f.totalRenders(), expected) << count;
        EXPECT_EQ(f.renderer.getCullingStats().visible, expected) << count;
        EXPECT_EQ(f.renderer.getCullingStats().total, count) << count;
    }
}

TEST(CanvasRenderer, CullingCanBeSwitchedOff)
{
    Fixture f;
    f.renderer.setPageSize(QSizeF(30000, 300));
    for (int i = 0; i < 250; ++i)
        f.add(i * 100.0, 10);
    f.renderer.setViewport(QRectF(0, 0, 500, 300));
    // With culling on, the margin would give -25..525 and only the 6 graphics at x 0..500 would
    // draw, so 250 renders prove the switch works.
    f.renderer.setViewportCulling({false, 0.05});
    f.renderer.drawCanvas();
    f.renderer.flush();
    EXPECT_EQ(f.totalRenders(), 250);
}

TEST(CanvasRenderer, PartialDrawTouchesOnlyGraphicsNearTheDirtyRect)
{
    Fixture f;
    auto near = f.add(10, 10);
    auto far = f.add(300, 200);
    f.renderer.drawCanvas();
    f.renderer.flush();
    // The near graphic covers 10..30 and lies inside this rectangle, the far one starts at 300,
    // 200. After the first full draw the counts become 2 and 1.
    f.renderer.drawCanvas(true, QRectF(0, 0, 40, 40));
    f.renderer.flush();
    EXPECT_EQ(near->renders, 2);
    EXPECT_EQ(far->renders, 1);
    EXPECT_FALSE(f.renderer.lastDraw().full);
}

TEST(CanvasRenderer, AMovedGraphicIsFoundAtItsNewPlaceWithoutResorting)
{
    Fixture f;
    f.renderer.setPageSize(QSizeF(20000, 300));
    for (int i = 0; i < 250; ++i)
        f.add(i * 100.0, 10);
    f.renderer.setViewport(QRectF(0, 0, 1000, 300));
    f.renderer.drawCanvas();
    f.renderer.flush();
    // Stands at x 20000, far outside the viewport, so the first draw has culled it and its count
    // is still 0.
    auto moved = std::static_pointer_cast<CountingGraphic>(f.graphics[200]);
    EXPECT_EQ(moved->renders, 0);
    moved->setPosition(500, 200);
    // Only this id is reported, without invalidateGraphics; that must be enough for the partial
    // draw to find the graphic at its new place.
    f.renderer.graphicChanged(moved->id());
    f.renderer.drawCanvas(true, QRectF(480, 180, 60, 60));
    f.renderer.flush();
    EXPECT_EQ(moved->renders, 1);
    EXPECT_EQ(f.renderer.image().pixelColor(510, 210), QColor(Qt::red));
}

TEST(CanvasRenderer, PaintsZSortedAndSkipsInvisibleGraphics)
{
    Fixture f;
    auto top = f.add(10, 10, 50, 50, QStringLiteral("#0000FFFF"));
    auto bottom = f.add(10, 10, 50, 50, QStringLiteral("#00FF00FF"));
    // add gave these 0 and 1 in order of insertion. The new values turn that round, so painting in
    // insertion order would leave green on top.
    top->setZIndex(5);
    bottom->setZIndex(1);
    auto hidden = f.add(100, 100);
    hidden->setVisible(false);
    // The list was sorted and filtered from older values, so z-index and visibility changes are
    // followed by an invalidation before the draw.
    f.renderer.invalidateGraphics();
    f.renderer.drawCanvas();
    f.renderer.flush();
    EXPECT_EQ(f.renderer.image().pixelColor(30, 30), QColor(0, 0, 255));
    EXPECT_EQ(hidden->renders, 0);
    EXPECT_EQ(f.renderer.image().pixelColor(110, 110), QColor(Qt::white));
}

TEST(CanvasRenderer, AFailingGraphicShowsItsPlaceholderAndTheRestIsDrawn)
{
    Fixture f;
    auto bad = f.add(10, 10);
    auto good = f.add(100, 100);
    // The exception must be caught per graphic: the good one has the higher z-index, is painted
    // later, and would never be reached if the throw ended the draw.
    f.renderer.setDecorator(bad->id(), [](PaintContext &, BaseGraphic &) { throw std::runtime_error("boom"); });
    f.renderer.drawCanvas();
    f.renderer.flush();
    EXPECT_EQ(good->renders, 1);
    EXPECT_EQ(f.renderer.lastDraw().drawnGraphics, 2) << "the failed one stands as a labelled placeholder";
}

TEST(CanvasRenderer, RequestsDuringADrawAreIgnored)
{
    Fixture f;
    auto g = f.add(10, 10);
    // Asks for a draw from inside a draw. If that were queued, each frame would request the next
    // one and the canvas would never come to rest.
    f.renderer.setDecorator(g->id(), [&f](PaintContext &, BaseGraphic &) { f.renderer.drawCanvas(); });
    f.renderer.drawCanvas();
    f.renderer.flush();
    EXPECT_FALSE(f.renderer.hasPendingDraw());
}

TEST(CanvasRenderer, DeviceScaleEnlargesThePicture)
{
    Fixture f;
    f.add(10, 10, 10, 10, QStringLiteral("#0000FFFF"));
    f.renderer.setDeviceScale(2);
    f.renderer.drawCanvas();
    f.renderer.flush();
    // Twice 400 by 300. The graphic at 10..20 covers image pixels 20..40, so 30 is inside it and
    // 50 is outside.
    EXPECT_EQ(f.renderer.image().size(), QSize(800, 600));
    EXPECT_EQ(f.renderer.image().pixelColor(30, 30), QColor(0, 0, 255));
    EXPECT_EQ(f.renderer.image().pixelColor(50, 50), QColor(Qt::white));
}

// A full repaint reuses what it learnt of an unchanged graphic (its frame and
// picture); any change, stored or live, must show at the next repaint.
TEST(CanvasRenderer, FullRepaintShowsEveryChangeOfACachedGraphic)
{
    const QColor blue(0, 0, 255), white(Qt::white);
    const struct
    {
        const char *name;
        std::function<void(BaseGraphic &)> change;
        // A point the tile must cover after the change, with a negative x when nothing blue should
        // remain. The resized tile, for example, spans x 10..70 and y 10..30, so (65, 25) is blue
        // and (30, 45) has turned white.
        QPoint nowBlue;
        QPoint nowWhite;
    } cases[] = {
        {"moved", [](BaseGraphic &g) { g.setPosition(200, 100); }, {210, 110}, {30, 30}},
        {"live position",
         [](BaseGraphic &g) { g.setLiveValue(QStringLiteral("geometry.x"), 200); },
         {210, 30},
         {30, 30}},
        {"resized", [](BaseGraphic &g) { g.setSize(60, 20); }, {65, 25}, {30, 45}},
        {"hidden", [](BaseGraphic &g) { g.setVisible(false); }, {-1, -1}, {30, 30}},
        {"live colour",
         [](BaseGraphic &g) { g.setLiveValue(QStringLiteral("customProps.fill"), QStringLiteral("#FFFFFFFF")); },
         {-1, -1},
         {30, 30}},
    };
    for (const auto &c : cases) {
        Fixture f;
        auto tile = std::make_shared<CachedTile>(10, 10, 40, 40);
        // Pushed directly because add builds a CountingGraphic, which opts out of the picture
        // cache this test is about.
        f.graphics.push_back(tile);
        f.renderer.invalidateGraphics();
        for (int i = 0; i < 2; ++i) { // the second draw blits from the caches
            f.renderer.drawCanvas();
            f.renderer.flush();
        }
        ASSERT_EQ(f.renderer.image().pixelColor(30, 30), blue) << c.name;
        // Two draws but one render: the caches are filled and in use before the change is made.
        EXPECT_EQ(tile->renders, 1) << c.name;
        c.change(*tile);
        // Neither graphicChanged nor invalidateGraphics is called; a plain full draw has to notice
        // the change by itself.
        f.renderer.drawCanvas();
        f.renderer.flush();
        if (c.nowBlue.x() >= 0)
            EXPECT_EQ(f.renderer.image().pixelColor(c.nowBlue), blue) << c.name;
        EXPECT_EQ(f.renderer.image().pixelColor(c.nowWhite), white) << c.name;
    }
}

// Answers fetches from a script; remembers what was asked.
class ScriptedFetcher : public ImageFetcher
{
public:
    struct Call
    {
        QUrl url;
        QString token;
        std::function<void(std::optional<QImage>)> done;
    };
    std::vector<Call> calls;
    void fetch(const QUrl &url, const QString &token, std::function<void(std::optional<QImage>)> done) override
    {
        // Stores the callback without calling it, so the fetch stays open until a test answers
        // through done.
        calls.push_back({url, token, std::move(done)});
    }
};

TEST(BackgroundImageLoader, ResolvesAddressesAgainstTheApiBase)
{
    const QUrl base(QStringLiteral("http://scada.local:4000/api/v1"));
    // A leading /api/v1 or /api/v2 is replaced by the base's own path instead of being added to
    // it; other relative paths are appended. Absolute http addresses and data URLs pass unchanged,
    // and the remaining schemes give an empty URL.
    const struct
    {
        const char *path;
        const char *expected;
    } cases[] = {
        {"/api/v1/files/bg.png", "http://scada.local:4000/api/v1/files/bg.png"},
        {"/api/v2/files/bg.png", "http://scada.local:4000/api/v1/files/bg.png"},
        {"/uploads/bg.png", "http://scada.local:4000/api/v1/uploads/bg.png"},
        {"uploads/bg.png", "http://scada.local:4000/api/v1/uploads/bg.png"},
        {"https://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackgroundImageLoader::resolve(QString::fromLatin1(c.path), base).toString(),
                  QString::fromLatin1(c.expected))
            << c.path;
}

TEST(BackgroundImageLoader, SendsTheTokenOnlyToTheServersOwnOrigin)
{
    // Scheme, host and port must all match the API base. Two of the rows differ from it only in
    // the port or only in the scheme; the path may lie outside /api/v1.
    const struct
    {
        const char *path;
        bool expectToken;
    } cases[] = {
        {"/files/a.png", true},
        {"http://scada.local:4000/other/a.png", true},
        {"http://scada.local:4001/a.png", false},
        {"https://scada.local:4000/a.png", false},
        {"http://evil.example/a.png", false},
    };
    for (const auto &c : cases) {
        ScriptedFetcher fetcher;
        BackgroundImageLoader loader(fetcher, QUrl(QStringLiteral("http://scada.local:4000/api/v1")),
                                     [] { return QStringLiteral("secret"); });
        loader.setPath(QString::fromLatin1(c.path));
        loader.image();
        ASSERT_EQ(fetcher.calls.size(), 1u) << c.path;
        EXPECT_EQ(fetcher.calls[0].token.isEmpty(), !c.expectToken) << c.path;
    }
}

TEST(BackgroundImageLoader, GivesUpAfterThreeFailedLoadsUntilThePathChanges)
{
    ScriptedFetcher fetcher;
    BackgroundImageLoader loader(fetcher, QUrl(QStringLiteral("http://h/api/v1")), {});
    int loaded = 0;
    loader.onLoaded = [&loaded] { ++loaded; };
    loader.setPath(QStringLiteral("/bg.png"));
    for (int draw = 0; draw < 6; ++draw) {
        EXPECT_EQ(loader.image(), nullptr);
        // Takes the callback out of the record before calling it, so each fetch is answered once.
        // In the later rounds no new fetch is made, the last record's callback is empty and the
        // step is skipped.
        if (!fetcher.calls.empty() && fetcher.calls.back().done)
            std::exchange(fetcher.calls.back().done, nullptr)(std::nullopt);
    }
    EXPECT_EQ(fetcher.calls.size(), size_t(BackgroundImageLoader::MAX_ATTEMPTS));
    EXPECT_TRUE(loader.gaveUp());

    // A new path starts a fresh count of attempts, so the next image call fetches again, the
    // fourth fetch overall.
    loader.setPath(QStringLiteral("/other.png"));
    EXPECT_EQ(loader.image(), nullptr);
    ASSERT_EQ(fetcher.calls.size(), size_t(BackgroundImageLoader::MAX_ATTEMPTS) + 1);
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    fetcher.calls.back().done(img);
    // The three failures must not have raised onLoaded; only the delivered picture counts.
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(loader.image(), nullptr);
    EXPECT_EQ(loader.image()->size(), QSize(4, 4));
}

TEST(BackgroundImageLoader, AnAnswerForAnOldPathIsDropped)
{
    ScriptedFetcher fetcher;
    BackgroundImageLoader loader(fetcher, QUrl(QStringLiteral("http://h/api/v1")), {});
    loader.setPath(QStringLiteral("/old.png"));
    loader.image();
    loader.setPath(QStringLiteral("/new.png"));
    QImage img(2, 2, QImage::Format_ARGB32);
    // The answer to the first path arrives after the path has changed. If it were accepted, the
    // old picture would stand in for the new one.
    fetcher.calls[0].done(img);
    EXPECT_EQ(loader.image(false), nullptr);
}

} // namespace
} // namespace velmora

#include "editor/canvas/network_image_fetcher.h"

#include <QNetworkAccessManager>

namespace velmora {
namespace {

TEST(NetworkImageFetcher, RefusesEverythingButHttpAtOnce)
{
    QNetworkAccessManager network;
    NetworkImageFetcher fetcher(network);
    for (const char *address : {"file:///etc/passwd", "ftp://host/a.png", "javascript:alert(1)", "qrc:/x.png"}) {
        bool answered = false;
        // Starts out holding an image, so an empty result shows that the callback really delivered
        // nothing.
        std::optional<QImage> result = QImage(1, 1, QImage::Format_ARGB32);
        // No event loop runs here, so the answer has to come before fetch returns; the locals
        // captured by reference are read straight afterwards.
        fetcher.fetch(QUrl(QString::fromLatin1(address)), QStringLiteral("secret"), [&](std::optional<QImage> image) {
            answered = true;
            result = image;
        });
        EXPECT_TRUE(answered) << address;
        EXPECT_FALSE(result) << address;
    }
}

} // namespace
} // namespace velmora
