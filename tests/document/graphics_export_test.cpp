/*
 * Checks the image and SVG exports of a selection, and the cleaning of export file names. The
 * graphics carry their own SVG content, so expected sizes and colours follow from their boxes
 * alone. An image adds 4 units of padding on each side and then doubles the scale, while the SVG
 * keeps page units. Failures are compared by their message keys.
 */
#include "document/graphics_export.h"

#include "core/draw/graphic_painter.h"
#include "core/graphics/base_graphic.h"

#include <QImage>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A graphic that draws itself: an SVG square filling its box.
GraphicPtr drawable(double x, double y, double width, double height, int zIndex = 0)
{
    auto graphic = std::make_shared<BaseGraphic>(QStringLiteral("rect"), x, y, width, height);
    // This content is what makes the graphic drawable; the refusal test below uses a bare graphic
    // without it.
    graphic->setProperty(QStringLiteral("config.svgContent"),
                         QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                        "<rect width='10' height='10' fill='#ff0000'/></svg>"));
    graphic->setProperty(QStringLiteral("zIndex"), zIndex);
    return graphic;
}

TEST(GraphicsExport, ASelectionImageIsItsPaddedBoxAtTwicePageScaleOnTransparency)
{
    const GraphicPainter painter;
    const Result<QImage> image = graphics_export::selectionImage({drawable(10, 20, 100, 50)}, painter);
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    // Width is (100 + 2 × 4) × 2 = 216 and height is (50 + 2 × 4) × 2 = 116.
    EXPECT_EQ(image.value().size(), QSize(216, 116));
    // At double scale the padding is 8 pixels wide, so pixel (2, 2) lies inside it, while (108,
    // 58) below is the centre of the image.
    EXPECT_EQ(qAlpha(image.value().pixel(2, 2)), 0) << "the padding stays transparent";
    EXPECT_EQ(QColor(image.value().pixel(108, 58)), QColor(Qt::red));

    // The boxes reach from (0, 0) to (100, 50) together, the same extent as the single graphic
    // above, hence the same size.
    const Result<QImage> two = graphics_export::selectionImage({drawable(0, 0, 10, 10), drawable(90, 40, 10, 10)},
                                                               painter);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value().size(), QSize(216, 116)) << "the united box of both";
}

TEST(GraphicsExport, RefusesWhatItCannotDrawOrWhatIsTooLarge)
{
    const GraphicPainter painter;
    // A graphic with a valid box but no content to draw, which is refused just like an empty
    // selection.
    const GraphicPtr plain = std::make_shared<BaseGraphic>(QStringLiteral("rect"), 0, 0, 10, 10);
    const struct
    {
        const char *what;
        std::vector<GraphicPtr> graphics;
        const char *error;
    } cases[] = {
        {"nothing selected", {}, "editor.exportImageUnsupported"},
        {"nothing drawable", {plain}, "editor.exportImageUnsupported"},
        {"wider than the cap", {drawable(0, 0, 4089, 10)}, "editor.exportImageTooLarge"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<QImage> image = graphics_export::selectionImage(c.graphics, painter);
        ASSERT_FALSE(image.ok());
        EXPECT_EQ(image.error(), QString::fromLatin1(c.error));
    }
    // The padded width is 4088 + 8 = 4096, doubled to exactly 8192. One unit more, as in the table
    // above, gives 8194 and is refused.
    EXPECT_TRUE(graphics_export::selectionImage({drawable(0, 0, 4088, 10)}, painter).ok()) << "8,192 px fit";
}

TEST(GraphicsExport, ASelectionSvgDrawsTheGraphicsInItsViewBox)
{
    const Result<QByteArray> svg = graphics_export::selectionSvg({drawable(10, 20, 100, 50)}, GraphicPainter());
    ASSERT_TRUE(svg.ok());
    EXPECT_TRUE(svg.value().contains("<svg"));
    // The view box starts at zero although the graphic sits at (10, 20), and it measures 108 by 58
    // because padding is added but no scaling.
    EXPECT_TRUE(svg.value().contains("viewBox=\"0 0 108 58\"")) << svg.value().left(600).toStdString();
}

TEST(GraphicsExport, FileNamesAreSafeOnEverySystem)
{
    // Reserved characters and control characters each become one underscore, and leading dots are
    // dropped: ../../etc/passwd turns into .._.._etc_passwd and then _.._etc_passwd. A name with
    // nothing left becomes "export". Letters outside ASCII are kept.
    const std::pair<QString, QString> cases[] = {
        {"graphic-a1.png", "graphic-a1.png"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"Pump: \"north\" <1>|?*.json", "Pump_ _north_ _1____.json"},
        {"...", "export"},
        {"tab\there", "tab_here"},
        {"泵站_2026-12-15.json", "泵站_2026-12-15.json"},
    };
    for (const auto &[name, safe] : cases)
        EXPECT_EQ(graphics_export::safeFileName(name), safe) << name.toStdString();
}

} // namespace
} // namespace velmora
