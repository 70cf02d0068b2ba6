/*
 * Checks which pass and backend a graphic is sent to, what each kind of drawing looks like, and
 * how loop animations and failures in drawing are handled. Small test graphics with chosen
 * capabilities go through GraphicPainter or straight through draw, onto a PaintContext that wraps
 * a QPainter on an in-memory image. Where pixels are checked, the painter is ended first, by a
 * call or by leaving its scope. The animation tests pass in a recording loop engine and read back
 * what it was told.
 */
#include "core/draw/base_plugin.h"
#include "core/draw/graphic_painter.h"
#include "core/graphics/opaque_graphic.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace velmora {
namespace {

const QString GOLDEN_DIR = QStringLiteral(VELMORA_DRAW_GOLDEN_DIR);

// A graphic type whose way of drawing the test chooses.
class Configurable : public BasePlugin
{
public:
    // The default box covers x 10 to 130 and y 10 to 90, which leaves a margin of 10 pixels in the
    // 140 by 100 images used below.
    Configurable(const QString &type, RenderCapabilities caps, double x = 10, double y = 10, double w = 120,
                 double h = 80) :
        BasePlugin(type, x, y, w, h),
        m_caps(caps)
    {
    }
    RenderCapabilities capabilities() const override { return m_caps; }
    void render(DrawContext &dc) override
    {
        ++renders;
        // The colour string has its alpha last: the tests expect red here, while Qt's own
        // #AARRGGBB order would read it as blue. A flat fill without rounding lets a single pixel
        // show whether and where the graphic was drawn.
        dc.fillRoundedRect(dc.bounds(), 0, QStringLiteral("#FF0000FF"));
    }
    // The adjacent raw literals join into one document. Its 120 by 80 viewBox equals the default
    // box, while the svg_rotated_90 case draws it into an 80 by 80 box of another aspect ratio.
    // The onclick attribute gives the sanitising something to remove.
    QString getSvgTemplate(const QJsonObject &) const override
    {
        return QStringLiteral(R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 80">)~"
                              R"~(<rect x="4" y="4" width="112" height="72" rx="10" fill="#26A69A"/>)~"
                              R"~(<circle cx="60" cy="40" r="20" fill="#FFFFFF" onclick="alert(1)"/></svg>)~");
    }
    QString getHtmlTemplate(const QJsonObject &) const override
    {
        // If the script's content were laid out as text, it would show up in the html_sanitised
        // image.
        return QStringLiteral("<p style=\"color:#1565C0\"><b>Line 3</b> running<script>alert(1)</script></p>");
    }
    int renders = 0;

private:
    RenderCapabilities m_caps;
};

// Paints the component_painter case. It draws from the props alone and ignores the graphic it is
// given; that case sets no color, so the fallback colour is the one expected in its golden.
class SwatchComponent : public PainterComponent
{
public:
    QString componentName() const override { return QStringLiteral("Swatch"); }
    void paint(DrawContext &dc, BasePlugin &, const QJsonObject &props) override
    {
        dc.fillRoundedRect(dc.bounds(), 8, props.value(QLatin1String("color")).toString(QStringLiteral("#8E24AAFF")));
    }
};

TEST(GraphicPainter, ChoosesTheBackendAndPassFirstMatchWins)
{
    // The capability flags stand in the order component, SVG, HTML, 3D. The svg and html rows
    // leave the later flags on as well, which proves that the earlier match wins. In the two
    // content rows the backend stays Canvas2D although the pass changes, so neither answer can be
    // derived from the other.
    const struct
    {
        const char *name;
        RenderCapabilities caps;
        QString componentName;
        QJsonObject props;
        RenderBackend backend;
        PaintPass pass;
    } cases[] = {
        {"render only", {}, {}, {}, RenderBackend::Canvas2D, PaintPass::Canvas},
        {"component and render",
         {true, false, false, false},
         "basic-Swatch",
         {},
         RenderBackend::VueComponent,
         PaintPass::Component},
        {"svg template", {false, true, true, true}, {}, {}, RenderBackend::SvgDom, PaintPass::Svg},
        {"html template", {false, false, true, true}, {}, {}, RenderBackend::CssDom, PaintPass::Html},
        {"3d scene", {false, false, false, true}, {}, {}, RenderBackend::Three3D, PaintPass::Scene3D},
        {"svgContent text", {}, {}, {{"svgContent", "<svg/>"}}, RenderBackend::Canvas2D, PaintPass::Svg},
        {"htmlContent text", {}, {}, {{"htmlContent", "<b>x</b>"}}, RenderBackend::Canvas2D, PaintPass::Html},
    };
    GraphicPainter painter;
    for (const auto &c : cases) {
        Configurable g(QStringLiteral("probe"), c.caps);
        g.setComponentName(c.componentName);
        g.setPluginProps(c.props);
        EXPECT_EQ(GraphicPainter::backendFor(g), c.backend) << c.name;
        EXPECT_EQ(painter.passFor(g), c.pass) << c.name;
    }
    // No capability or content is set here; the type name "panel-css" alone leads to the Html
    // pass.
    Configurable css(QStringLiteral("panel-css"), {});
    EXPECT_EQ(painter.passFor(css), PaintPass::Html);
}

TEST(GraphicPainter, InvisibleGraphicsAreNotPaintedInAnyPass)
{
    GraphicPainter painter;
    // These sets lead to the Canvas, Svg and Scene3D passes in turn, so the visibility check has
    // to hold on each of these routes.
    for (const RenderCapabilities caps : {RenderCapabilities{}, RenderCapabilities{false, true, false, false},
                                          RenderCapabilities{false, false, false, true}}) {
        QImage img = testing::blankImage(140, 100, Qt::white);
        QPainter p(&img);
        PaintContext ctx(p);
        Configurable g(QStringLiteral("probe"), caps);
        g.setVisible(false);
        EXPECT_FALSE(painter.paint(ctx, g));
        p.end();
        // The pixel lies inside the default box, so the canvas fill would have turned it red.
        EXPECT_EQ(img.pixelColor(60, 50), QColor(Qt::white));
    }
}

struct LayerCase
{
    // Used both as the gtest parameter name and in the golden's file name, so it must be unique
    // within the suite and made of letters, digits and underscores.
    const char *name;
    // A factory, so that the graphic is built inside the running test, after SetUp has installed
    // the fonts, and not while the suite is being registered.
    std::function<std::unique_ptr<BaseGraphic>()> make;
};

class ElementLayerGolden : public ::testing::TestWithParam<LayerCase>
{
protected:
    void SetUp() override { testing::installBundledFonts(); }
};

TEST_P(ElementLayerGolden, MatchesGolden)
{
    GraphicComponentRegistry components;
    components.registerComponent(QStringLiteral("basic-Swatch"), std::make_shared<SwatchComponent>());
    GraphicPainter painter(components);
    auto g = GetParam().make();
    QImage img = testing::blankImage(140, 100, QColor("#ECEFF1"));
    {
        // Leaving this scope destroys the context first and then the painter, which finishes the
        // drawing before the image is compared.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        PaintContext ctx(p);
        painter.paint(ctx, *g);
    }
    EXPECT_TRUE(testing::matchesGolden(img, GOLDEN_DIR, QStringLiteral("layer_") + QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    All, ElementLayerGolden,
    ::testing::Values(
        LayerCase{"svg_sanitised",
                  [] {
                      return std::make_unique<Configurable>("probe", RenderCapabilities{false, true, false, false});
                  }},
        LayerCase{"svg_rotated_90",
                  [] {
                      // The square box is centred in the image: 30 + 40 = 70 and 10 + 40 = 50. A
                      // quarter turn about its centre therefore covers the same area, and only the
                      // content shows the rotation.
                      auto g = std::make_unique<Configurable>("probe", RenderCapabilities{false, true, false, false},
                                                              30, 10, 80, 80);
                      g->setRotation(90);
                      return g;
                  }},
        LayerCase{"html_sanitised",
                  [] {
                      return std::make_unique<Configurable>("probe", RenderCapabilities{false, false, true, false});
                  }},
        LayerCase{"component_painter",
                  [] {
                      auto g = std::make_unique<Configurable>("probe", RenderCapabilities{true, false, false, false});
                      g->setComponentName(QStringLiteral("basic-Swatch"));
                      return g;
                  }},
        LayerCase{
            "component_unregistered_placeholder",
            [] {
                auto g = std::make_unique<Configurable>("tag-gauge", RenderCapabilities{true, false, false, false});
                // The test registers just "basic-Swatch", so this name finds no painter and the
                // component pass has to fall back to a placeholder.
                g->setComponentName(QStringLiteral("system-Missing"));
                return g;
            }},
        LayerCase{"scene3d_placeholder",
                  [] {
                      return std::make_unique<Configurable>("pump-3d", RenderCapabilities{false, false, false, true});
                  }},
        LayerCase{"unknown_type_placeholder",
                  [] { return std::make_unique<OpaqueGraphic>(QStringLiteral("mines-ballvalve"), 10, 10, 120, 80); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A loop-animation engine that records what the pipeline asked of it.
class RecordingLoop : public LoopAnimationSource
{
public:
    bool playing = false;
    int starts = 0;
    QString type;
    double duration = 0;
    double speed = 0;
    // Handed back for whatever id is asked; while it is empty, the loop changes nothing about the
    // drawing.
    std::optional<LoopTransform> transform;
    bool isPlaying(const QString &) const override { return playing; }
    void start(const QString &) override
    {
        // Marks the loop as playing too, so that a later isPlaying call answers as a running
        // engine would.
        ++starts;
        playing = true;
    }
    void configure(const QString &, const QString &t, double d, double s) override
    {
        // Keeps the last configuration only. If configure is never called, the fields stay empty
        // and zero, which is what the rows with no start expect.
        type = t;
        duration = d;
        speed = s;
    }
    std::optional<LoopTransform> transformFor(const QString &) override { return transform; }
};

// Saves, changes the pen and fails half-way through its drawing.
class Failing : public BasePlugin
{
public:
    Failing() : BasePlugin(QStringLiteral("failing"), 0, 0, 60, 40) {}
    void render(DrawContext &dc) override
    {
        // The exception leaves two saves unrestored and the alpha at 0.1, so whoever catches it
        // has to bring the context back to its earlier state.
        dc.ctx().save();
        dc.ctx().save();
        dc.ctx().setGlobalAlpha(0.1);
        throw std::runtime_error("bad value");
    }
};

TEST(GraphicPainter, AGraphicWhoseDrawingFailsShowsAPlaceholderAndThePageDrawsOn)
{
    QImage img(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    PaintContext ctx(painter);
    // The failing graphic comes first, so any state it left behind would spoil the one after it.
    // The second box covers x 100 to 160, clear of the first, which ends at 60.
    const std::vector<GraphicPtr> graphics{std::make_shared<Failing>(),
                                           std::make_shared<Configurable>(QStringLiteral("good"), RenderCapabilities{},
                                                                          100, 0, 60, 40)};
    const int drawn = GraphicPainter().paintOrdered(ctx, graphics, {PaintPass::Canvas, PaintPass::Canvas}, {0, 1}, {},
                                                    QStringLiteral("[test]"));
    // The failed graphic counts as drawn, because its placeholder was painted.
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(ctx.saveDepth(), 0) << "the failed drawing's saves are unwound";
    EXPECT_EQ(ctx.globalAlpha(), 1);
    painter.end();
    // With an alpha of 0.1 left over, this would be a pale pink instead of full red.
    EXPECT_EQ(img.pixelColor(130, 20), QColor("#FF0000")) << "the next graphic is drawn in full";
    EXPECT_NE(img.pixelColor(5, 5), QColor(Qt::white)) << "the failed one shows the placeholder box";
}

TEST(BasePlugin, LoopAnimationIsConfiguredFromTheDescription)
{
    // A "loop-" prefix is cut from the type, and the plain duration is in seconds: 2 becomes 2000
    // ms, and a missing one becomes 0.5 s, or 500 ms. loopDuration is in milliseconds already, so
    // 500 stays 500. The type "none" and types without the prefix, such as "fade-in", must not
    // start a loop.
    const struct
    {
        const char *name;
        QJsonObject animation;
        int starts;
        const char *type;
        double duration;
        double speed;
    } cases[] = {
        {"loop- type", {{"enabled", true}, {"type", "loop-rotate"}, {"duration", 2}}, 1, "rotate", 2000, 1},
        {"loop- type, description duration 0.5 s", {{"enabled", true}, {"type", "loop-pulse"}}, 1, "pulse", 500, 1},
        {"loop keys",
         {{"loopEnabled", true}, {"loopType", "blink"}, {"loopDuration", 500}, {"loopSpeed", 2}},
         1,
         "blink",
         500,
         2},
        {"loop type none", {{"loopEnabled", true}, {"loopType", "none"}}, 0, "", 0, 0},
        {"enter animation only", {{"enabled", true}, {"type", "fade-in"}}, 0, "", 0, 0},
    };
    for (const auto &c : cases) {
        Configurable g(QStringLiteral("probe"), {});
        ASSERT_TRUE(g.update(QJsonObject{{"animation", c.animation}}).ok()) << c.name;
        RecordingLoop loop;
        // The graphic's box begins at (10, 10), just outside this image; only the calls made to
        // the loop engine matter here.
        QImage img = testing::blankImage(10, 10);
        QPainter p(&img);
        PaintContext ctx(p);
        g.draw(ctx, AnimationHooks{nullptr, &loop});
        EXPECT_EQ(loop.starts, c.starts) << c.name;
        EXPECT_EQ(loop.type, QLatin1String(c.type)) << c.name;
        EXPECT_EQ(loop.duration, c.duration) << c.name;
        EXPECT_EQ(loop.speed, c.speed) << c.name;
    }
}

TEST(BasePlugin, LoopTransformMovesAndFadesTheDrawing)
{
    Configurable g(QStringLiteral("probe"), {}, 0, 0, 20, 20);
    ASSERT_TRUE(g.update(QJsonObject{{"animation", QJsonObject{{"loopEnabled", true}, {"loopType", "slide"}}}}).ok());
    RecordingLoop loop;
    loop.transform = LoopTransform{30.0, 0.0, std::nullopt, 0.0, std::nullopt, 0.5}; // scale 0 counts as 1
    QImage img = testing::blankImage(60, 30, Qt::white);
    {
        QPainter p(&img);
        PaintContext ctx(p);
        g.draw(ctx, AnimationHooks{nullptr, &loop});
    }
    // The box from x 0 to 20 moves by 30 and now covers 30 to 50. The old place must stay white,
    // and x 40 is the middle of the new one; a scale really taken as 0 would leave that white too.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
    const QColor moved = img.pixelColor(40, 10);
    EXPECT_EQ(moved.red(), 255);
    EXPECT_NEAR(moved.green(), 128, 2); // half-transparent red over white
}

} // namespace
} // namespace velmora
