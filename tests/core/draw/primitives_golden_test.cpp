/*
 * Draws each basic shape of the drawing layer into a small image and compares it with a stored
 * golden. Every case is a name and a function; the fixture installs the fonts, the test prepares
 * the image, painter and contexts, calls the function, and compares once the painter is gone. Most
 * shapes go through DrawContext, which takes positions, while some call DrawPipeline directly,
 * where the caller sets up the origin. Many cases pair default options with changed ones, so a
 * changed default shows up as well.
 */
#include "core/draw/draw_context.h"
#include "core/draw/draw_pipeline.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace velmora {
namespace {

const QString GOLDEN_DIR = QStringLiteral(VELMORA_DRAW_GOLDEN_DIR);

// The name becomes the gtest parameter name and part of the golden's file name, so renaming a case
// means its golden must be renamed or written again.
struct PrimitiveCase
{
    const char *name;
    // Gets a fresh context for each case, so translations, shadows and other state left behind
    // don't reach the next one.
    std::function<void(DrawContext &)> draw;
};

class PrimitiveGolden : public ::testing::TestWithParam<PrimitiveCase>
{
protected:
    void SetUp() override { testing::installBundledFonts(); }
};

TEST_P(PrimitiveGolden, MatchesGolden)
{
    // The light grey ground makes white fills visible, such as the one in shadowed_rect, which
    // would vanish on white.
    QImage img = testing::blankImage(160, 120, QColor("#ECEFF1"));
    {
        // The scope ends the painter before the image is read for the comparison.
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintContext ctx(painter);
        DrawContext dc(ctx, QRectF(0, 0, 160, 120));
        GetParam().draw(dc);
    }
    EXPECT_TRUE(testing::matchesGolden(img, GOLDEN_DIR, QStringLiteral("primitive_") + QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    All, PrimitiveGolden,
    ::testing::Values(
        PrimitiveCase{"rounded_rects",
                      [](DrawContext &dc) {
                          dc.fillRoundedRect(QRectF(10, 10, 140, 45), 8, "#2196F3FF");
                          dc.strokeRoundedRect(QRectF(10, 10, 140, 45), 8, "#0D47A1FF", 2);
                          // A radius of 40 is more than half of either side (30 and 22.5), so this
                          // covers a corner that can't fit its box.
                          dc.fillRoundedRect(QRectF(10, 65, 60, 45), 40, "#4CAF50");
                          // Together with the next call this covers the empty ends of the options:
                          // a colour whose last two digits, the alpha, are 00, and a line width of
                          // 0.
                          dc.fillRoundedRect(QRectF(90, 65, 60, 45), 4, "#00000000");
                          dc.strokeRoundedRect(QRectF(90, 65, 60, 45), 4, "#E53935", 0);
                      }},
        PrimitiveCase{"dashed_and_dotted_borders",
                      [](DrawContext &dc) {
                          auto &ctx = dc.ctx();
                          // The pipeline's stroke takes a size but no position, so the origin is
                          // moved instead. The moves add up: the second box starts at y 10 + 55 =
                          // 65 and ends at 105, within the 120 pixel height.
                          ctx.translate(10, 10);
                          DrawPipeline::strokeRoundedRect(ctx, "#37474FFF", 2, 140, 40, 6, "dashed");
                          ctx.translate(0, 55);
                          DrawPipeline::strokeRoundedRect(ctx, "#37474FFF", 2, 140, 40, 6, "dotted");
                      }},
        PrimitiveCase{"text",
                      [](DrawContext &dc) {
                          // Empty options show the default alignment. In the other two calls the
                          // alignment decides what the point means: the left and top edge of the
                          // text at (10, 45), or its right end on the baseline at (150, 105).
                          dc.drawText("Pump P-101", 80, 20, {});
                          TextOptions left;
                          left.align = "left";
                          left.baseline = "top";
                          left.fontSize = 16;
                          left.fontWeight = "bold";
                          left.color = "#C62828FF";
                          dc.drawText("ALARM", 10, 45, left);
                          TextOptions right;
                          right.align = "right";
                          right.baseline = "alphabetic";
                          right.color = "#1565C0";
                          dc.drawText("42.7 m³/h", 150, 105, right);
                      }},
        PrimitiveCase{"multiline_text",
                      [](DrawContext &dc) {
                          // The sentence has 63 characters, too many for one line of size 12 in a
                          // 160 pixel wide image, so the golden shows where lines are broken.
                          DrawPipeline::drawMultilineText(
                              dc.ctx(), "Cooling water return line temperature above limit for 5 minutes", "#263238",
                              12, "normal", "", "left", "alphabetic", 160, 1.4, 3, 10);
                      }},
        PrimitiveCase{"pipes",
                      [](DrawContext &dc) {
                          dc.drawPipe(QRectF(10, 15, 140, 18), {});
                          // The box is turned along with the orientation, 18 wide and 70 high, so
                          // that the pipe runs along its longer side.
                          PipeOptions v;
                          v.orientation = "vertical";
                          v.color = "#607D8B";
                          v.flangeWidth = 6;
                          dc.drawPipe(QRectF(70, 45, 18, 70), v);
                      }},
        PrimitiveCase{"flanges",
                      [](DrawContext &dc) {
                          // The centres are 70 apart, so even with 30 taken as a radius the two
                          // flanges keep a gap of 10 pixels.
                          dc.drawFlange(QPointF(45, 60), 30, {});
                          FlangeOptions six;
                          six.boltCount = 6;
                          six.color = "#90A4AE";
                          dc.drawFlange(QPointF(115, 60), 30, six);
                      }},
        PrimitiveCase{"metallic_rects",
                      [](DrawContext &dc) {
                          MetallicOptions a;
                          a.highlightSide = "left";
                          a.radius = 4;
                          dc.drawMetallicRect(QRectF(10, 10, 60, 100), a);
                          MetallicOptions b;
                          b.direction = "horizontal";
                          b.baseColor = "#B0BEC5";
                          b.highlightSide = "top";
                          b.stops = {{0, 0.3}, {0.5, 0}, {1, -0.2}};
                          dc.drawMetallicRect(QRectF(85, 10, 65, 100), b);
                      }},
        PrimitiveCase{"status_lights",
                      [](DrawContext &dc) {
                          // One light changes the glow and border but keeps the default colour;
                          // the other changes only the colour.
                          StatusLightOptions on;
                          on.glowing = true;
                          on.borderColor = "#1B5E20";
                          dc.drawStatusLight(QPointF(40, 60), 18, on);
                          StatusLightOptions off;
                          off.color = "#E53935";
                          dc.drawStatusLight(QPointF(110, 60), 18, off);
                      }},
        PrimitiveCase{"gauge_arc_and_needle",
                      [](DrawContext &dc) {
                          GaugeArcOptions arc;
                          arc.trackColor = "#CFD8DC";
                          dc.drawGaugeArc(QPointF(80, 65), 45, M_PI * 0.75, M_PI * 1.6, arc);
                          // The needle gets the same angle as the arc's last angle argument, 1.6π
                          // or 288 degrees. If the two began to count angles differently, the
                          // picture would show them drifting apart.
                          dc.drawNeedle(QPointF(80, 65), 40, M_PI * 1.6, {});
                      }},
        PrimitiveCase{"valve_bodies",
                      [](DrawContext &dc) {
                          dc.drawValveBody(QRectF(10, 20, 60, 80), {});
                          ValveOptions open;
                          open.opening = 45;
                          open.baseColor = "#546E7A";
                          dc.drawValveBody(QRectF(90, 20, 60, 80), open);
                      }},
        PrimitiveCase{"tank",
                      [](DrawContext &dc) {
                          TankOptions t;
                          t.liquidPercent = 65;
                          t.showTicks = true;
                          dc.drawTankBody(QRectF(45, 5, 70, 110), t);
                      }},
        PrimitiveCase{"indicator_rects",
                      [](DrawContext &dc) {
                          dc.drawIndicatorRect(QRectF(10, 30, 60, 50), {});
                          IndicatorOptions half;
                          half.color = "#FFB300";
                          half.opacity = 0.5;
                          dc.drawIndicatorRect(QRectF(90, 30, 60, 50), half);
                      }},
        PrimitiveCase{"pipe_path",
                      [](DrawContext &dc) {
                          PipePathOptions o;
                          o.thickness = 12;
                          // The path turns at (120, 20) and again at (120, 100), so two corner
                          // joints are part of the golden.
                          dc.drawPipePath({QPointF(15, 20), QPointF(120, 20), QPointF(120, 100), QPointF(40, 100)}, o);
                          PipePathOptions none;
                          dc.drawPipePath({QPointF(10, 60)}, none); // a single point draws nothing
                      }},
        PrimitiveCase{"rotated_90",
                      [](DrawContext &dc) {
                          // The frame's centre is (80, 60), the middle of the image. After a
                          // quarter turn the 80 by 30 box covers x 65 to 95 and y 20 to 100, so it
                          // still fits.
                          GraphicFrame g{"r", "shape", 40, 45, 80, 30, 90, true};
                          // On failure ASSERT_TRUE returns from this lambda, so end isn't called
                          // for a frame that never began. It compiles only because the lambda
                          // returns void.
                          ASSERT_TRUE(DrawPipeline::begin(dc.ctx(), g));
                          // Between begin and end, coordinates count from the frame's own corner:
                          // the box is 80 by 30, and the text's point (40, 15) is its centre.
                          DrawPipeline::fillRoundedRect(dc.ctx(), "#3949ABFF", 80, 30, 4);
                          DrawPipeline::drawText(dc.ctx(), "90°", "#FFFFFFFF", "bold 14px Arial", "center", "middle",
                                                 40, 15);
                          DrawPipeline::end(dc.ctx(), g);
                      }},
        PrimitiveCase{"shadowed_rect",
                      [](DrawContext &dc) {
                          // The shadow is state of the context and affects what is drawn
                          // afterwards, so it has to be set before the fill. The last two digits,
                          // 4C, are an alpha of 76 of 255, about 30 percent.
                          DrawPipeline::applyShadow(dc.ctx(), "#0000004C", 6, 3, 3);
                          dc.fillRoundedRect(QRectF(30, 30, 100, 60), 6, "#FFFFFFFF");
                      }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
