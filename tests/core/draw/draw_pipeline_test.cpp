/*
 * Checks how a graphic's frame is set up and undone on a painter, and how the paint context draws
 * shadows and keeps its state. DrawPipeline::begin moves the origin to the graphic's top-left
 * corner, with rotation and enter animation applied, and end must return the context to the save
 * depth it had before. A scripted animation source lets a test give begin and end different
 * answers. The shadow tests read back single pixels, and the last test blurs a bare alpha row.
 */
#include "core/draw/draw_context.h"
#include "core/draw/draw_pipeline.h"
#include "core/draw/paint_context.h"
#include "core/draw/shadow_renderer.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace velmora {
namespace {

const QString GOLDEN_DIR = QStringLiteral(VELMORA_DRAW_GOLDEN_DIR);

// An enter-animation engine whose answer the test scripts call by call.
class ScriptedEnterAnimation : public EnterAnimationSource
{
public:
    std::vector<std::optional<AnimationTransform>> answers;
    int calls = 0;
    std::optional<AnimationTransform> transformFor(const QString &, double, double) override
    {
        // The counter also rises once the script has run out, so calls shows how often the
        // pipeline asked; from then on the answer is no transform.
        const auto i = size_t(calls++);
        return i < answers.size() ? answers[i] : std::nullopt;
    }
};

QRgb pixelAt(const QImage &img, int x, int y)
{
    return img.pixel(x, y);
}

TEST(DrawPipeline, InvisibleGraphicIsNotDrawnAndChangesNothing)
{
    QImage img = testing::blankImage(40, 40);
    QPainter painter(&img);
    PaintContext ctx(painter);
    ScriptedEnterAnimation enter;
    GraphicFrame g{"g1", "shape", 5, 5, 20, 20, 45, false};
    EXPECT_FALSE(DrawPipeline::begin(ctx, g, &enter));
    EXPECT_EQ(ctx.saveDepth(), 0);
    // Visibility is decided before the animation source is asked. As begin answered false and
    // saved nothing, no end follows.
    EXPECT_EQ(enter.calls, 0);
    EXPECT_TRUE(painter.worldTransform().isIdentity());
}

TEST(DrawPipeline, EndUndoesBeginEvenWhenTheClipAppearsMidFrame)
{
    QImage img = testing::blankImage(40, 40);
    QPainter painter(&img);
    PaintContext ctx(painter);
    ScriptedEnterAnimation enter;
    AnimationTransform clipped;
    clipped.clip = QRectF(0, 0, 10, 10);
    // begin sees no transform, end sees one with a clip: a naive end would
    // restore one save too many.
    enter.answers = {std::nullopt, clipped};
    // This outer save belongs to the test. It gives end something to take away by mistake: the
    // depth must come back to 1, not 0.
    ctx.save();
    GraphicFrame g{"g1", "shape", 5, 5, 20, 20, 0, true};
    ASSERT_TRUE(DrawPipeline::begin(ctx, g, &enter));
    DrawPipeline::end(ctx, g, &enter);
    EXPECT_EQ(ctx.saveDepth(), 1);
    EXPECT_EQ(enter.calls, 2);
    ctx.restore();
}

TEST(DrawPipeline, OriginIsTheTopLeftCornerWithAndWithoutAnEnterTransform)
{
    const struct
    {
        const char *name;
        std::optional<AnimationTransform> transform;
        QPointF expectedOrigin;
    } cases[] = {
        {"plain", std::nullopt, QPointF(10, 20)},
        {"identity animation", AnimationTransform{}, QPointF(10, 20)},
        {"translated animation", AnimationTransform{1, 0, 1, 1, 0, 5, -3, std::nullopt}, QPointF(15, 17)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = testing::blankImage(10, 10);
        QPainter painter(&img);
        PaintContext ctx(painter);
        ScriptedEnterAnimation enter;
        // The script holds an answer for the first question only; any later one is told there is
        // no animation.
        enter.answers = {c.transform};
        GraphicFrame g{"g", "shape", 10, 20, 30, 40, 0, true};
        ASSERT_TRUE(DrawPipeline::begin(ctx, g, &enter));
        // Local (0, 0) mapped to the page shows where the graphic would start drawing: 10 + 5 = 15
        // and 20 - 3 = 17 in the translated case.
        const QPointF origin = painter.worldTransform().map(QPointF(0, 0));
        EXPECT_NEAR(origin.x(), c.expectedOrigin.x(), 1e-9) << c.name;
        EXPECT_NEAR(origin.y(), c.expectedOrigin.y(), 1e-9) << c.name;
        DrawPipeline::end(ctx, g, &enter);
    }
}

TEST(DrawPipeline, RotationIsAboutTheCentre)
{
    QImage img = testing::blankImage(100, 100);
    QPainter painter(&img);
    PaintContext ctx(painter);
    GraphicFrame g{"g", "shape", 20, 40, 60, 20, 90, true};
    ASSERT_TRUE(DrawPipeline::begin(ctx, g));
    // Centre (50, 50) stays put; the unrotated top-left corner swings to (60, 20).
    const QTransform t = painter.worldTransform();
    // Local (30, 10) is the centre of the 60 × 20 box. The corner lies at (-30, -10) from it,
    // which a quarter turn clockwise makes (10, -30), hence page (60, 20).
    EXPECT_NEAR(t.map(QPointF(30, 10)).x(), 50, 1e-9);
    EXPECT_NEAR(t.map(QPointF(30, 10)).y(), 50, 1e-9);
    EXPECT_NEAR(t.map(QPointF(0, 0)).x(), 60, 1e-9);
    EXPECT_NEAR(t.map(QPointF(0, 0)).y(), 20, 1e-9);
    DrawPipeline::end(ctx, g);
}

TEST(DrawPipeline, FontStringFollowsTheCssOrder)
{
    EXPECT_EQ(DrawPipeline::fontString(14, "bold", "italic", "Arial"), QStringLiteral("italic bold 14px Arial"));
    // A normal weight and an empty style are left out, and an empty family falls back to Arial.
    EXPECT_EQ(DrawPipeline::fontString(12, "normal", "", ""), QStringLiteral("12px Arial"));
    EXPECT_EQ(DrawPipeline::fontString(16, "600", "", "Verdana"), QStringLiteral("600 16px Verdana"));
    const QFont f = PaintContext::fontFromCss("italic bold 14px Arial");
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_EQ(f.style(), QFont::StyleItalic);
}

TEST(PaintContext, ShadowIsBlurredNotHardEdged)
{
    QImage img = testing::blankImage(80, 80, Qt::white);
    {
        // The painter lives in its own block so that drawing has ended before the pixels are read.
        QPainter painter(&img);
        PaintContext ctx(painter);
        ctx.setShadow(QColor(0, 0, 0, 255), 8, 0, 0);
        // White on white hides the shape itself, so each darker pixel comes from the shadow.
        ctx.setFillStyle(QBrush(Qt::white));
        ctx.fillRect(QRectF(20, 20, 40, 40));
    }
    // Outside the white square the shadow fades with distance.
    const int near = qRed(pixelAt(img, 18, 40));
    const int mid = qRed(pixelAt(img, 14, 40));
    const int far = qRed(pixelAt(img, 4, 40));
    EXPECT_LT(near, mid);
    EXPECT_LT(mid, far);
    EXPECT_GT(far, 240);
    EXPECT_LT(near, 200);
    // The shape is painted over its own shadow, so its centre stays white.
    EXPECT_EQ(qRed(pixelAt(img, 40, 40)), 255);
}

TEST(PaintContext, ShadowFollowsOffsetAndDeviceScale)
{
    for (const qreal scale : {1.0, 2.0}) {
        QImage img = testing::blankImage(int(60 * scale), int(60 * scale), Qt::white);
        {
            QPainter painter(&img);
            painter.scale(scale, scale);
            PaintContext ctx(painter, scale);
            // No blur, so the shadow of 10..30 lies sharply at 20..40. At scale 2 the sample is
            // device pixel 70; an offset left unscaled would end the shadow just there, at 60 +
            // 10, and the check would fail.
            ctx.setShadow(QColor(0, 0, 0, 255), 0, 10, 10);
            ctx.setFillStyle(QBrush(Qt::white));
            ctx.fillRect(QRectF(10, 10, 20, 20));
        }
        // A hard shadow offset by 10 page pixels: dark at page (35, 35).
        EXPECT_LT(qRed(img.pixel(int(35 * scale), int(35 * scale))), 30) << scale;
        EXPECT_EQ(qRed(img.pixel(int(5 * scale), int(5 * scale))), 255) << scale;
    }
}

TEST(PaintContext, RestoreBringsBackCanvasState)
{
    QImage img = testing::blankImage(10, 10);
    QPainter painter(&img);
    PaintContext ctx(painter);
    ctx.setLineWidth(3);
    ctx.setGlobalAlpha(0.5);
    // Saves width 3, alpha 0.5 and no shadow. All three are changed afterwards, so each check
    // below depends on restore.
    ctx.save();
    ctx.setLineWidth(7);
    ctx.setShadow(Qt::black, 4, 0, 0);
    ctx.setGlobalAlpha(0.2);
    ctx.restore();
    EXPECT_EQ(ctx.lineWidth(), 3);
    EXPECT_FALSE(ctx.hasShadow());
    EXPECT_DOUBLE_EQ(ctx.globalAlpha(), 0.5);
}

TEST(ShadowRenderer, BlurSpreadsCoverageSymmetrically)
{
    // A single row with a solid run from 15 to 25, centred on 20. Pixels 13 and 27 are both 7 away
    // from the centre and must match after the blur, while pixel 0 is too far off to receive any
    // coverage.
    QImage alpha(41, 1, QImage::Format_Alpha8);
    alpha.fill(0);
    for (int x = 15; x <= 25; ++x)
        alpha.scanLine(0)[x] = 255;
    ShadowRenderer::blurAlpha(alpha, 2);
    const uchar *line = alpha.constScanLine(0);
    EXPECT_GT(line[20], line[15]);
    EXPECT_GT(line[15], line[13]);
    EXPECT_GT(line[13], line[11]);
    EXPECT_EQ(line[13], line[27]);
    EXPECT_EQ(line[0], 0);
}

} // namespace
} // namespace velmora
