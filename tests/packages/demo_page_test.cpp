/*
 * Builds one complete operator screen from the basic plugins and three small units drawn with the
 * industrial primitives, then compares it with golden pictures. Both tests start from
 * buildDemoPage, whose list fixes the stacking order and is also indexed by position, so adding or
 * moving an entry affects more than the picture. One test draws the list through the canvas
 * renderer alone, the other through the editor's widget with marks and badges. Each lends its own
 * theme to the application-wide token source and has to take it back before the theme is
 * destroyed.
 */
#include "core/draw/base_plugin.h"
#include "core/draw/theme_color_resolver.h"
#include "editor/canvas/canvas_renderer.h"
#include "editor/canvas/canvas_widget.h"
#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>

namespace velmora {
namespace {

// A dark palette with five tokens; other names yield nullopt. The map is static, so it is built on
// the first lookup and shared by both tests.
class DemoTheme : public ThemeTokenSource
{
public:
    std::optional<QString> tokenColor(const QString &name) const override
    {
        static const QHash<QString, QString> colors{{"primary", "#1677FF"},
                                                    {"text", "#E6EDF3"},
                                                    {"textSecondary", "#8B949E"},
                                                    {"surface", "#161B22"},
                                                    {"border", "#30363D"}};
        const auto it = colors.constFind(name);
        return it == colors.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

// A process unit drawn with the industrial primitives, as a plug-in would.
class TankUnit : public BasePlugin
{
public:
    // The level is a percentage and goes to the tank options unchanged. The base class gets the
    // type name and the geometry, and render then works from the unit's own top left corner.
    TankUnit(double x, double y, double w, double h, double level) : BasePlugin("demo-tank", x, y, w, h), m_level(level)
    {
    }
    void render(DrawContext &dc) override
    {
        const QRectF b = dc.bounds();
        TankOptions tank;
        tank.liquidPercent = m_level;
        tank.showTicks = true;
        tank.baseColor = "#7F8C8D";
        // The body starts 20 below the top to leave room for the inlet pipe. The pipe is 22 high
        // and drawn afterwards, so it overlaps the tank by 2 and no gap shows between them.
        dc.drawTankBody(QRectF(0, 20, b.width(), b.height() - 20), tank);
        PipeOptions pipe;
        pipe.color = "#95A5A6";
        // The options are given by position, so the values must stay in the order of the struct's
        // fields.
        dc.drawPipe(QRectF(b.width() * 0.35, 0, b.width() * 0.3, 22), PipeOptions{pipe.color, 4, {}, "vertical", 2});
    }

private:
    double m_level;
};

// A valve on a horizontal line with a status light in the corner. The order of the calls is the
// stacking: the line runs the full width and the valve body is laid over its middle.
class ValveUnit : public BasePlugin
{
public:
    ValveUnit(double x, double y, double w, double h, double opening) :
        BasePlugin("demo-valve", x, y, w, h),
        m_opening(opening)
    {
    }
    void render(DrawContext &dc) override
    {
        PipePathOptions line;
        line.thickness = 14;
        dc.drawPipePath({QPointF(0, dc.bounds().height() / 2), QPointF(dc.bounds().width(), dc.bounds().height() / 2)},
                        line);
        ValveOptions valve;
        valve.opening = m_opening;
        valve.baseColor = "#546E7A";
        // The valve is sized from the height alone and centred, so a wider unit only gets more
        // pipe. At 160 x 50 the body is 35 wide and starts at 62.5.
        const double s = dc.bounds().height();
        dc.drawValveBody(QRectF(dc.bounds().width() / 2 - s * 0.35, 0, s * 0.7, s), valve);
        StatusLightOptions light;
        // Any opening above 0 counts as open and gives a glowing green light; fully closed gives a
        // red one that does not glow. The 45 used on the page is therefore green.
        light.glowing = m_opening > 0;
        light.color = m_opening > 0 ? "#2ECC71" : "#E74C3C";
        dc.drawStatusLight(QPointF(dc.bounds().width() - 10, 10), 7, light);
    }

private:
    double m_opening;
};

class GaugeUnit : public BasePlugin
{
public:
    GaugeUnit(double x, double y, double w, double h, double fraction) :
        BasePlugin("demo-gauge", x, y, w, h),
        m_fraction(fraction)
    {
    }
    void render(DrawContext &dc) override
    {
        const QPointF c(dc.bounds().width() / 2, dc.bounds().height() * 0.6);
        const double r = std::min(dc.bounds().width(), dc.bounds().height()) * 0.42;
        // The scale sweeps 1.5 pi, or 270 degrees. The end is written as 2.25 pi, not 0.25 pi, so
        // that end - start stays positive and a fraction can be turned into an angle by simple
        // scaling.
        const double start = M_PI * 0.75, end = M_PI * 2.25;
        GaugeArcOptions track;
        track.color = "#30363D";
        dc.drawGaugeArc(c, r, start, end, track);
        GaugeArcOptions value;
        // Above 0.8 the arc turns red, so of the two gauges on the page 0.62 is blue and 0.86 red.
        // The fraction is not limited here and has to lie between 0 and 1 to stay on the track.
        value.color = m_fraction > 0.8 ? "#E74C3C" : "#1677FF";
        dc.drawGaugeArc(c, r, start, start + (end - start) * m_fraction, value);
        NeedleOptions needle;
        needle.color = "#E6EDF3";
        // Uses the same angle as the end of the value arc, and is 10 shorter than the radius so
        // the tip stays inside it.
        dc.drawNeedle(c, r - 10, start + (end - start) * m_fraction, needle);
    }

private:
    double m_fraction;
};

// Adds a graphic to the page and gives it the next free z-index, read before the push, so the
// first gets 0. Later calls therefore lie on top of earlier ones.
template<typename T>
std::shared_ptr<T> place(std::vector<GraphicPtr> &page, std::shared_ptr<T> g, const QJsonObject &props = {})
{
    if (!props.isEmpty())
        g->setPluginProps(props);
    g->setZIndex(double(page.size()));
    page.push_back(g);
    return g;
}

std::vector<GraphicPtr> buildDemoPage()
{
    std::vector<GraphicPtr> page;
    // Shared by the three panels, which keeps their frames alike. Each panel is placed before its
    // contents, or it would cover them.
    const QJsonObject panel{{"fillColor", "#161B22FF"}, {"borderColor", "#30363DFF"}, {"borderWidth", 1},
                            {"borderRadius", 8},        {"shadowColor", "#00000080"}, {"shadowBlur", 12},
                            {"shadowOffsetY", 4}};
    place(page, std::make_shared<ShapePlugin>(0, 0, 960, 56),
          {{"fillColor", "#0D1117FF"}, {"borderWidth", 0}, {"shadowBlur", 0}});
    place(page, std::make_shared<LabelPlugin>(24, 10, 420, 36),
          {{"text", "Boiler House 2 — Feed Water"},
           {"fontSize", 20},
           {"fontWeight", "bold"},
           {"textColor", "@token:text"}});
    place(page, std::make_shared<NaiveButtonPlugin>(700, 12, 110, 32),
          {{"type", "success"}, {"round", true}, {"text", "ONLINE"}, {"size", "small"}});
    place(page, std::make_shared<NaiveButtonPlugin>(820, 12, 116, 32),
          {{"type", "warning"}, {"text", "2 alarms"}, {"size", "small"}});

    place(page, std::make_shared<ShapePlugin>(24, 76, 440, 300), panel);
    place(page, std::make_shared<LabelPlugin>(40, 86, 300, 26),
          {{"text", "Process"}, {"fontSize", 15}, {"fontWeight", "bold"}});
    // The second test refers to this tank as page[6]. The 68 is repeated by hand in the caption
    // below, so the two have to be changed together.
    place(page, std::make_shared<TankUnit>(60, 130, 110, 220, 68));
    place(page, std::make_shared<ValveUnit>(190, 250, 160, 50, 45));
    place(page, std::make_shared<TankUnit>(360, 170, 80, 180, 24));
    place(page, std::make_shared<LabelPlugin>(60, 352, 110, 20),
          {{"text", "T-101  68 %"}, {"fontSize", 12}, {"textAlign", "center"}, {"textColor", "@token:textSecondary"}});

    place(page, std::make_shared<ShapePlugin>(484, 76, 452, 300), panel);
    place(page, std::make_shared<LabelPlugin>(500, 86, 300, 26),
          {{"text", "Measurements"}, {"fontSize", 15}, {"fontWeight", "bold"}});
    place(page, std::make_shared<GaugeUnit>(500, 116, 150, 130, 0.62));
    place(page, std::make_shared<GaugeUnit>(660, 116, 150, 130, 0.86));
    // The two readings are page[14] and page[15], which the second test marks with badges at these
    // same coordinates. They start at 246, exactly where the gauges above them end.
    place(page, std::make_shared<LabelPlugin>(500, 246, 150, 30),
          {{"text", "12.4371"},
           {"decimalPlaces", 1},
           {"unit", "MPa"},
           {"fontSize", 22},
           {"fontWeight", "bold"},
           {"textAlign", "center"}});
    place(page, std::make_shared<LabelPlugin>(660, 246, 150, 30),
          {{"text", "486.2"},
           {"decimalPlaces", 0},
           {"unit", "°C"},
           {"fontSize", 22},
           {"fontWeight", "bold"},
           {"textAlign", "center"},
           {"textColor", "#FF6B6BFF"}});
    place(page, std::make_shared<ImagePlugin>(830, 120, 90, 90),
          {{"alt", "Camera 3"}, {"borderWidth", 1}, {"borderColor", "#30363DFF"}, {"borderRadius", 6}});
    place(page, std::make_shared<LabelPlugin>(500, 290, 420, 70),
          {{"text",
            "Drum level stable. Economiser outlet temperature above the high limit since 14:02, check bypass damper."},
           {"fontSize", 13},
           {"textColor", "@token:textSecondary"},
           {"maxLines", 3}});

    place(page, std::make_shared<ShapePlugin>(24, 396, 912, 120), panel);
    place(page, std::make_shared<LabelPlugin>(40, 406, 300, 26),
          {{"text", "Control"}, {"fontSize", 15}, {"fontWeight", "bold"}});
    place(page, std::make_shared<LabelPlugin>(40, 446, 90, 30),
          {{"text", "Setpoint"}, {"fontSize", 13}, {"textColor", "@token:textSecondary"}});
    place(page, std::make_shared<TextboxPlugin>(130, 446, 120, 30),
          {{"text", "12.0"}, {"backgroundColor", "#0D1117FF"}});
    place(page, std::make_shared<TextboxPlugin>(270, 446, 180, 30),
          {{"backgroundColor", "#0D1117FF"}, {"placeholder", "Operator note"}});
    // This button is fourth from the end, and the second test selects it by that position.
    place(page, std::make_shared<ButtonPlugin>(480, 441, 120, 40),
          {{"text", "START"}, {"fontWeight", "bold"}, {"backgroundColor", "#238636FF"}, {"borderColor", "#2EA043FF"}});
    place(page, std::make_shared<ButtonPlugin>(616, 441, 120, 40),
          {{"text", "STOP"}, {"fontWeight", "bold"}, {"backgroundColor", "#DA3633FF"}, {"borderColor", "#F85149FF"}});
    place(page, std::make_shared<ButtonPlugin>(752, 441, 160, 40),
          {{"text", "Acknowledge"},
           {"backgroundColor", "#00000000"},
           {"fontColor", "@token:text"},
           {"borderStyle", "dashed"},
           {"borderColor", "#8B949EFF"},
           {"shadowColor", "#00000000"}});
    // Placed last and across the lower right corner of the control panel, so it shows whether
    // stacking follows the order of the list.
    place(page, std::make_shared<ShapePlugin>(930, 500, 24, 24),
          {{"shapeType", "circle"}, {"fillColor", "#2ECC71FF"}, {"borderWidth", 0}});
    return page;
}

// The page a user would see: rendered through the editor's canvas renderer,
// saved for a look (velmora-demo-page.png in the temp folder) and held to a golden.
TEST(DemoPage, LooksLikeAnHmiScreen)
{
    testing::installBundledFonts();
    DemoTheme theme;
    // The source is application-wide and holds a pointer to a local object, so it is reset below
    // once drawing is done. Nothing between the two returns early.
    ThemeColorResolver::setApplicationSource(&theme);
    std::vector<GraphicPtr> page = buildDemoPage();
    CanvasRenderer renderer;
    renderer.setPageSize(QSizeF(960, 540));
    renderer.setBackgroundColor(QStringLiteral("#010409FF"));
    renderer.setGraphicsSource([&page] { return page; });
    renderer.drawCanvas();
    renderer.flush();
    ThemeColorResolver::setApplicationSource(nullptr);
    // The whole page fits the canvas, so each of its graphics has to be drawn and none may be
    // skipped.
    EXPECT_EQ(renderer.lastDraw().drawnGraphics, int(page.size()));
    // Saved before the comparison, so the picture can be looked at when the golden does not match.
    renderer.image().save(QDir::tempPath() + QStringLiteral("/velmora-demo-page.png"));
    EXPECT_TRUE(testing::matchesGolden(renderer.image(), QStringLiteral(VELMORA_PACKAGES_GOLDEN_DIR),
                                       QStringLiteral("demo_page"), 40, 0.02));
}

// The same page in the editor's view: zoomed, with a hovered and a selected
// graphic and the live-value badges on.
TEST(DemoPage, EditorViewShowsMarksAndBadges)
{
    testing::installBundledFonts();
    DemoTheme theme;
    ThemeColorResolver::setApplicationSource(&theme);
    std::vector<GraphicPtr> page = buildDemoPage();
    CanvasWidget widget;
    widget.setPageSize(QSizeF(960, 540));
    widget.setBackgroundColor(QStringLiteral("#010409FF"));
    widget.setGraphicsSource([&page] { return page; });
    widget.setZoom(0.75);
    // The size hint is asked for after page size and zoom are set, so that it can take both into
    // account.
    widget.resize(widget.sizeHint());
    const GraphicPtr start = page[page.size() - 4];
    widget.setSelection({start->id()});
    widget.setHoveredGraphic(page[6]->id());
    // The first badge carries a value and a quality, the second neither, so both forms are in the
    // picture. The page is captured by reference and has to outlive the widget's painting.
    widget.setValueOverlay(true, [&page] {
        return std::vector<ValueBadge>{ValueBadge::make(page[14]->id(), 500, 246, 150, "PT-204", 12.4371, "good"),
                                       ValueBadge::make(page[15]->id(), 660, 246, 150, "TT-311", QJsonValue(),
                                                        QString())};
    });
    // Grabbing renders the widget without a window on screen. The theme has to be in place until
    // this is done, so the source is reset only afterwards.
    const QImage shot = widget.grab().toImage();
    ThemeColorResolver::setApplicationSource(nullptr);
    shot.save(QDir::tempPath() + QStringLiteral("/velmora-demo-editor.png"));
    EXPECT_TRUE(testing::matchesGolden(shot, QStringLiteral(VELMORA_PACKAGES_GOLDEN_DIR),
                                       QStringLiteral("demo_editor_view"), 40, 0.02));
}

} // namespace
} // namespace velmora
