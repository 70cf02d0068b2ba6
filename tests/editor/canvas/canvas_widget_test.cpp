/*
 * Tests the canvas widget by what it paints: each test changes a setting, grabs the widget and
 * looks for colours at places worked out from page coordinates. The fixture holds one green block
 * on a small white page, and the block counts its renders, which tells a real redraw from a reused
 * picture. Drag and zoom tests rely on that count, because the pixels alone would look right
 * either way.
 */
#include "core/draw/base_plugin.h"
#include "editor/canvas/canvas_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

namespace velmora {
namespace {

class Block : public BasePlugin
{
public:
    Block(double x, double y, double w, double h) : BasePlugin(QStringLiteral("block"), x, y, w, h) {}
    void render(DrawContext &dc) override
    {
        ++renders;
        dc.fillRoundedRect(dc.bounds(), 0, QStringLiteral("#00AA00FF"));
    }
    // Keeps the block out of the picture cache, so the count rises with each draw of the graphic.
    bool isPictureStable() const override { return false; }
    int renders = 0;
};

struct WidgetFixture
{
    CanvasWidget widget;
    std::vector<GraphicPtr> graphics;
    // Covers x 20..60 and y 20..50 of the 200 by 100 page; the sample points below follow from
    // this.
    std::shared_ptr<Block> block = std::make_shared<Block>(20, 20, 40, 30);

    WidgetFixture()
    {
        graphics.push_back(block);
        widget.setPageSize(QSizeF(200, 100));
        widget.setBackgroundColor(QStringLiteral("#FFFFFFFF"));
        widget.setGraphicsSource([this] { return graphics; });
        widget.resize(widget.sizeHint());
    }
    // Grabbing paints the widget there and then, so tests also call this just to force a paint and
    // ignore the picture.
    QImage shot() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Searches the area, its last row and column included, for a colour within the tolerance on
    // each channel, as thin lines may blend with what lies beneath them.
    bool anyPixel(const QImage &img, const QRect &area, const QColor &color, int tolerance = 40)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                    && std::abs(c.blue() - color.blue()) <= tolerance)
                    return true;
            }
        return false;
    }
};

TEST(CanvasWidget, PaintsThePageAtItsZoomInsideTheMargin)
{
    for (const double zoom : {1.0, 2.0}) {
        WidgetFixture f;
        f.widget.setZoom(zoom);
        f.widget.resize(f.widget.sizeHint());
        // The margin adds 60 in each direction and does not grow with the zoom: 260 by 160 at zoom
        // 1, 460 by 260 at zoom 2.
        EXPECT_EQ(f.widget.sizeHint(), QSize(int(200 * zoom) + 60, int(100 * zoom) + 60)) << zoom;
        const QImage img = f.shot();
        const QPointF inside = f.widget.pageToWidget(QRectF(40, 35, 0, 0)).topLeft();
        EXPECT_EQ(img.pixelColor(inside.toPoint()), QColor(0, 0xAA, 0)) << zoom;
        const QPointF blank = f.widget.pageToWidget(QRectF(150, 80, 0, 0)).topLeft();
        EXPECT_EQ(img.pixelColor(blank.toPoint()), QColor(Qt::white)) << zoom;
        EXPECT_EQ(f.widget.widgetToPage(inside), QPointF(40, 35)) << zoom;
    }
}

TEST(CanvasWidget, MarksHoverAndSelectionAboveThePage)
{
    const struct
    {
        const char *name;
        bool hover;
        bool select;
        QColor expected;
    } cases[] = {
        {"hover outline", true, false, QColor(0x18, 0x90, 0xff)},
        {"selection box", false, true, QColor(59, 130, 246)},
    };
    for (const auto &c : cases) {
        WidgetFixture f;
        // A strip over the block's top edge, from y 18 to 22 around the edge at 20, so a line just
        // outside or just inside it is found.
        const QRect edge = f.widget.pageToWidget(QRectF(18, 18, 44, 4)).toAlignedRect();
        EXPECT_FALSE(f.anyPixel(f.shot(), edge, c.expected, 20)) << c.name;
        if (c.hover)
            f.widget.setHoveredGraphic(f.block->id());
        if (c.select)
            f.widget.setSelection({f.block->id()});
        EXPECT_TRUE(f.anyPixel(f.shot(), edge, c.expected, 20)) << c.name;
    }
}

TEST(CanvasWidget, ShowsValueBadgesOnlyWhileTheOverlayIsOn)
{
    WidgetFixture f;
    // The block moves down to y 100, which is the bottom edge of the fixture's page, so the page
    // is enlarged and the widget resized to match.
    f.widget.setPageSize(QSizeF(300, 200));
    f.widget.resize(f.widget.sizeHint());
    f.block->setPosition(20, 100);
    f.widget.setValueOverlay(false, [block = f.block] {
        return std::vector<ValueBadge>{ValueBadge::make(block->id(), 20, 100, 40, "FT-101", 3.14159, "good")};
    });
    // At zoom 1 page units add straight to the padding. The badge lies above its graphic: 100 less
    // 28 gives the 72 used here.
    const QRect badgeArea = QRect(CanvasWidget::PADDING + 20, CanvasWidget::PADDING + 72, 120, 22);
    EXPECT_FALSE(f.anyPixel(f.shot(), badgeArea, QColor(20, 24, 31), 40));
    f.widget.setValueOverlay(true);
    EXPECT_TRUE(f.anyPixel(f.shot(), badgeArea, QColor(20, 24, 31), 40));
}

TEST(CanvasWidget, PageChangesRedrawOnceTheDragEnds)
{
    WidgetFixture f;
    f.shot();
    // The baseline is taken after a first paint, so the initial draw is not counted as a reaction
    // to the page change.
    const int before = f.block->renders;
    f.widget.setManipulating(true);
    f.widget.pageChanged();
    // Even a forced flush must leave the picture alone while a drag is in progress.
    f.widget.flushPageChange();
    f.shot();
    EXPECT_EQ(f.block->renders, before); // nothing drawn mid-drag
    f.widget.setManipulating(false);
    f.widget.pageChanged();
    f.widget.flushPageChange();
    f.shot();
    EXPECT_EQ(f.block->renders, before + 1);
}

TEST(CanvasWidget, AZoomShowsThePictureStretchedUntilItRests)
{
    WidgetFixture f;
    // With no delay the sharp redraw falls due as soon as events are processed, and that happens
    // only in the loop further down.
    f.widget.setSharpenDelay(0);
    f.shot();
    const int rendered = f.block->renders;
    f.widget.setZoom(2);
    f.widget.resize(f.widget.sizeHint());
    const QPointF inside = f.widget.pageToWidget(QRectF(40, 35, 0, 0)).topLeft();
    EXPECT_EQ(f.shot().pixelColor(inside.toPoint()), QColor(0, 0xAA, 0)) << "the old picture, stretched";
    EXPECT_EQ(f.block->renders, rendered) << "no graphic is drawn again while the zoom moves";
    EXPECT_TRUE(f.widget.isSharpening());
    // Each round lets the timer fire and then paints. It stops once the block has been drawn
    // again, and the limit of three keeps a failure from hanging the test.
    for (int i = 0; i < 3 && f.block->renders == rendered; ++i) {
        QCoreApplication::processEvents();
        f.shot();
    }
    EXPECT_FALSE(f.widget.isSharpening());
    EXPECT_GT(f.block->renders, rendered) << "drawn anew at the resting zoom";
    EXPECT_EQ(f.shot().pixelColor(inside.toPoint()), QColor(0, 0xAA, 0));
}

} // namespace
} // namespace velmora
