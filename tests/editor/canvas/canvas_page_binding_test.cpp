/*
 * Checks that a canvas bound to a page shows what the page holds. The page and the binding share
 * one event bus; after each page edit flushPageChange carries out the waiting redraw, so no event
 * loop is needed. Single pixels of the grabbed widget are then compared at page coordinates.
 */
#include "core/draw/base_plugin.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/canvas/canvas_page_binding.h"
#include "editor/canvas/canvas_widget.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class Tile : public BasePlugin
{
public:
    Tile(double x, double y, double w, double h) : BasePlugin(QStringLiteral("tile"), x, y, w, h) {}
    // Colours are written with alpha last, unlike Qt's own eight-digit form, so this is opaque 00
    // 44 CC.
    void render(DrawContext &dc) override { dc.fillRoundedRect(dc.bounds(), 0, QStringLiteral("#0044CCFF")); }
};

TEST(CanvasPageBinding, ShowsThePageAndFollowsItsChanges)
{
    EventBus bus;
    GraphicFactory factory;
    BasePage page(&bus, factory);
    PageEditState edit(page);
    ASSERT_TRUE(page.updatePageProperties({{"width", 300}, {"height", 200}, {"backgroundColor", "#FFFFFFFF"}}).ok());
    CanvasWidget canvas;
    CanvasPageBinding binding(canvas, bus);
    binding.setPage(&edit);
    canvas.resize(canvas.sizeHint());
    EXPECT_EQ(canvas.renderer().pageSize(), QSizeF(300, 200));

    auto tile = std::make_shared<Tile>(10, 10, 40, 40);
    page.addGraphic(tile);
    canvas.flushPageChange();
    // Reads grabbed pixels at widget coordinates, which holds for a device pixel ratio of 1.
    auto pixelAt = [&canvas](double x, double y) {
        const QImage shot = canvas.grab().toImage();
        return shot.pixelColor(canvas.pageToWidget(QRectF(x, y, 0, 0)).topLeft().toPoint());
    };
    EXPECT_EQ(pixelAt(30, 30), QColor(0, 0x44, 0xCC));

    page.moveGraphic(tile->id(), 200, 100);
    canvas.flushPageChange();
    // The tile moved from 10..50 to x 200..240, y 100..140; the two points are its old and new
    // centres.
    EXPECT_EQ(pixelAt(30, 30), QColor(Qt::white));
    EXPECT_EQ(pixelAt(220, 120), QColor(0, 0x44, 0xCC));

    ASSERT_TRUE(page.updatePageProperties({{"backgroundColor", "#000000FF"}}).ok());
    canvas.flushPageChange();
    EXPECT_EQ(pixelAt(30, 30), QColor(Qt::black));

    page.removeGraphic(tile->id());
    canvas.flushPageChange();
    EXPECT_EQ(pixelAt(220, 120), QColor(Qt::black));
}

} // namespace
} // namespace velmora
