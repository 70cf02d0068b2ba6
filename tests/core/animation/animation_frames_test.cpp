#include "core/animation/enter_animation_engine.h"
#include "core/animation/frame_clock.h"
#include "core/animation/loop_animation_engine.h"
#include "core/base/virtual_clock.h"
#include "core/draw/base_plugin.h"
#include "golden_image.h"

#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString GOLDEN_DIR = QStringLiteral(VELMORA_ANIMATION_GOLDEN_DIR);

// A blue box with a red top edge, so turns and flips show in the picture.
class Swatch : public BasePlugin
{
public:
    Swatch() : BasePlugin(QStringLiteral("swatch"), 140, 40, 40, 20) {}
    void render(DrawContext &dc) override
    {
        dc.ctx().setFillColor(QStringLiteral("#1E50C8"));
        dc.ctx().fillRect(dc.bounds());
        dc.ctx().setFillColor(QStringLiteral("#DC1E1E"));
        dc.ctx().fillRect(QRectF(0, 0, dc.bounds().width(), 4));
    }
};

// Centre of the pixels that are not white.
QPointF inkCentre(const QImage &image)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 245 || qGreen(p) < 245 || qBlue(p) < 245) {
                sx += x + 0.5, sy += y + 0.5, ++n;
            }
        }
    }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

struct FrameCase
{
    const char *name;
    QJsonObject animation;
    qint64 atMs;
    QPointF expectedCentre;
};

// The graphic stands at (140, 40), 40 x 20, turned by 90 degrees: drawn as a
// 20 x 40 box centred on (160, 50).
TEST(AnimationFrames, RotatedGraphicAtFixedTimesMatchesItsGoldenFrame)
{
    const FrameCase cases[] = {
        {"still", {}, 500, {160, 50}},
        {"slide_left_half",
         {{"enabled", true}, {"type", "slide-left-in"}, {"duration", 1}, {"easing", "linear"}},
         496,
         {160 - 150 * (1 - 0.496), 50}},
        // Turning and shrinking must not bend the slide: it stays in page axes.
        {"rotate_cw_left_half",
         {{"enabled", true}, {"type", "rotate-cw-left-in"}, {"duration", 1}, {"easing", "linear"}},
         496,
         {160 - 150 * (1 - 0.496), 50}},
        {"fade_in_half",
         {{"enabled", true}, {"type", "fade-in"}, {"duration", 1}, {"easing", "linear"}},
         496,
         {160, 50}},
        {"expand_right_half",
         {{"enabled", true}, {"type", "slide-expand-right"}, {"duration", 1}, {"easing", "linear"}},
         496,
         {160, 50 - 20 * 0.504}},
        // Loops act in the graphic's own axes: its x runs down the page here.
        {"loop_shake_x_eighth", {{"enabled", true}, {"type", "loop-shake-x"}, {"duration", 1}}, 125, {160, 58}},
        {"loop_fan_swing_quarter", {{"enabled", true}, {"type", "loop-fan-swing"}, {"duration", 1}}, 250, {-1, -1}},
        {"loop_blink_three_quarters", {{"enabled", true}, {"type", "loop-blink"}, {"duration", 1}}, 750, {160, 50}},
    };
    testing::installBundledFonts();
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        FrameClock frames(clock);
        EnterAnimationEngine enter(clock, frames);
        LoopAnimationEngine loop(clock);
        Swatch swatch;
        swatch.setRotation(90);
        if (!c.animation.isEmpty())
            ASSERT_TRUE(swatch.update({{QStringLiteral("animation"), c.animation}}).ok());
        QImage image = testing::blankImage(240, 140, Qt::white);
        {
            // The loop starts at its first drawing, the enter animation at play.
            QImage scratch = testing::blankImage(240, 140, Qt::white);
            QPainter painter(&scratch);
            PaintContext ctx(painter);
            swatch.draw(ctx, {&enter, &loop});
        }
        enter.play(swatch);
        clock.advance(c.atMs);
        QPainter painter(&image);
        PaintContext ctx(painter);
        swatch.draw(ctx, {&enter, &loop});
        painter.end();
        if (c.expectedCentre.x() >= 0) {
            const QPointF centre = inkCentre(image);
            EXPECT_NEAR(centre.x(), c.expectedCentre.x(), 1.0);
            EXPECT_NEAR(centre.y(), c.expectedCentre.y(), 1.0);
        }
        EXPECT_TRUE(testing::matchesGolden(image, GOLDEN_DIR, QString::fromUtf8(c.name)));
    }
}

} // namespace
} // namespace velmora
