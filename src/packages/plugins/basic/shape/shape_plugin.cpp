/*
 * Builds a path for the chosen shape and paints it in two passes, fill and then border. outline()
 * is a pure function of type, size and radius, with coordinates running from 0 to the width and
 * height of the box, and render() uses the one path for both passes. Each pass has its own save
 * and restore, so shadow and fill opacity do not reach the border. The border is stroked along the
 * path, so half of its width lies outside the outline.
 */
#include "packages/plugins/basic/shape/shape_plugin.h"

#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/common/plugin_support.h"

#include <cmath>

namespace velmora {
namespace {

const char *EN_US = R"~({"shape": {
  "label": "Shape", "description": "Rectangle or other shape", "panelTitle": "Shape settings",
  "properties": {"shapeType": "Shape", "fillColor": "Fill colour", "fillOpacity": "Fill opacity", "borderColor": "Border colour",
    "borderWidth": "Border width", "borderStyle": "Border style", "borderRadius": "Corner radius", "shadowColor": "Shadow colour",
    "shadowOffsetX": "Shadow X", "shadowOffsetY": "Shadow Y", "shadowBlur": "Shadow blur"},
  "options": {"rectangle": "Rectangle", "rounded-rectangle": "Rounded rectangle", "circle": "Circle", "ellipse": "Ellipse",
    "triangle": "Triangle", "diamond": "Diamond", "hexagon": "Hexagon", "star": "Star", "line": "Line",
    "solid": "Solid", "dashed": "Dashed", "dotted": "Dotted"},
  "groups": {"basic": "Identity", "style": "Style", "shadow": "Shadow"}}})~";

const char *ZH_CN = R"~({"shape": {
  "label": "形状", "description": "矩形或其他形状", "panelTitle": "形状设置",
  "properties": {"shapeType": "形状", "fillColor": "填充颜色", "fillOpacity": "填充透明度", "borderColor": "边框颜色",
    "borderWidth": "边框宽度", "borderStyle": "边框样式", "borderRadius": "圆角", "shadowColor": "阴影颜色",
    "shadowOffsetX": "阴影X偏移", "shadowOffsetY": "阴影Y偏移", "shadowBlur": "阴影模糊"},
  "options": {"rectangle": "矩形", "rounded-rectangle": "圆角矩形", "circle": "圆形", "ellipse": "椭圆",
    "triangle": "三角形", "diamond": "菱形", "hexagon": "六边形", "star": "星形", "line": "直线",
    "solid": "实线", "dashed": "虚线", "dotted": "点线"},
  "groups": {"basic": "基础", "style": "样式", "shadow": "阴影"}}})~";

// Joins the points in the order given and closes the figure, so the last point need not repeat the
// first. An empty list gives an empty path.
QPainterPath polygonPath(const QList<QPointF> &points)
{
    QPainterPath p;
    if (points.isEmpty())
        return p;
    p.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    p.closeSubpath();
    return p;
}

} // namespace

plugins::TypeContent ShapePlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"shapeType",
         "enum",
         "rectangle",
         "basic",
         {"rectangle", "rounded-rectangle", "circle", "ellipse", "triangle", "diamond", "hexagon", "star", "line"}},
        {"fillColor", "color", "@token:surface", "style"},
        {"fillOpacity",
         "number",
         1,
         "style",
         {},
         QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 1}, {"step", 0.05}}},
                     {"ui", QJsonObject{{"type", "range"}}}}},
        {"borderColor", "color", "@token:primary", "style"},
        {"borderWidth", "number", 2, "style"},
        {"borderStyle", "enum", "solid", "style", {"solid", "dashed", "dotted"}},
        {"borderRadius", "number", 0, "style"},
        {"shadowColor", "color", "#00000033", "shadow"},
        {"shadowOffsetX", "number", 0, "shadow"},
        {"shadowOffsetY", "number", 2, "shadow"},
        {"shadowBlur", "number", 4, "shadow"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

// Triangle, diamond, hexagon, star and ellipse stretch with the box, while the circle keeps its
// proportions. The radius matters just for the final branch, which also takes any type not named
// before it and draws it as a rectangle.
QPainterPath ShapePlugin::outline(const QString &type, double w, double h, double radius)
{
    QPainterPath p;
    if (type == QLatin1String("circle")) {
        // The shorter side sets the radius, so in a box of 100 by 80 the circle has radius 40 and
        // leaves 10 free at the left and right.
        const double r = std::min(w, h) / 2;
        p.addEllipse(QPointF(w / 2, h / 2), r, r);
    } else if (type == QLatin1String("ellipse")) {
        p.addEllipse(QRectF(0, 0, w, h));
    } else if (type == QLatin1String("triangle")) {
        p = polygonPath({{w / 2, 0}, {w, h}, {0, h}});
    } else if (type == QLatin1String("diamond")) {
        p = polygonPath({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}});
    } else if (type == QLatin1String("hexagon")) {
        // The upper and lower edges span the middle half of the width, and the side corners sit at
        // half height.
        p = polygonPath({{w * 0.25, 0}, {w * 0.75, 0}, {w, h / 2}, {w * 0.75, h}, {w * 0.25, h}, {0, h / 2}});
    } else if (type == QLatin1String("star")) {
        QList<QPointF> pts;
        // Ten points, 36 degrees apart, alternate between tips at full radius and notches at 0.45
        // of it. The start at -90 degrees puts the first tip at the top, because y grows
        // downwards. In a box of 100 by 80, point 0 is (50, 0) and point 5, the notch opposite, is
        // (50, 58).
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rr = i % 2 == 0 ? 1.0 : 0.45;
            pts.append({w / 2 + std::cos(a) * w / 2 * rr, h / 2 + std::sin(a) * h / 2 * rr});
        }
        p = polygonPath(pts);
    } else if (type == QLatin1String("line")) {
        // The line is an open path at half height with no area, which is why render() skips the
        // fill for it.
        p.moveTo(0, h / 2);
        p.lineTo(w, h / 2);
    } else {
        // A rounded rectangle keeps at least 15 percent of its shorter side as radius, so it looks
        // rounded even with borderRadius 0. In 100 by 80 the minimum is 12: a radius of 5 becomes
        // 12, and 20 stays 20.
        const double r = type == QLatin1String("rounded-rectangle") ? std::max(radius, std::min(w, h) * 0.15) : radius;
        p = DrawPipeline::roundedRectPath(QRectF(0, 0, w, h), r);
    }
    return p;
}

QStringList ShapePlugin::themeFollowingProperties() const
{
    return {QStringLiteral("fillColor"), QStringLiteral("borderColor")};
}

void ShapePlugin::render(DrawContext &dc)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const QString shapeType = styleString(QStringLiteral("shapeType"), QStringLiteral("rectangle"));
    const QPainterPath path = outline(shapeType, w, h, styleNumber(QStringLiteral("borderRadius"), 0));
    const auto resolve = [&ctx](const QString &c) { return ThemeColorResolver::resolve(c, ctx.tokenSource()); };
    if (shapeType != QLatin1String("line")) {
        ctx.save();
        applyShadow(dc);
        // The opacity is limited to 0 to 1 and multiplied into the current alpha, so an opacity
        // already set on the context still counts.
        ctx.setGlobalAlpha(ctx.globalAlpha() * std::clamp(styleNumber(QStringLiteral("fillOpacity"), 1), 0.0, 1.0));
        ctx.setFillColor(resolve(styleString(QStringLiteral("fillColor"), QStringLiteral("@token:surface"))));
        ctx.fillPath(path);
        ctx.restore();
    }
    const double borderWidth = styleNumber(QStringLiteral("borderWidth"), 2);
    const QString borderColor = resolve(styleString(QStringLiteral("borderColor"), QStringLiteral("@token:primary")));
    // The test works on the resolved colour, so a theme token that resolves to one of these two
    // spellings also leaves the border out. For a line this means nothing is drawn at all, since
    // its stroke is its only visible part.
    if (borderWidth <= 0 || borderColor == QLatin1String("#00000000") || borderColor == QLatin1String("transparent"))
        return;
    ctx.save();
    ctx.setStrokeColor(borderColor);
    ctx.setLineWidth(borderWidth);
    ctx.setLineDash(DrawPipeline::dashFor(styleString(QStringLiteral("borderStyle"), QStringLiteral("solid"))));
    // Round joins keep sharp corners, such as the tips of the star, from growing long spikes under
    // a wide border.
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.strokePath(path);
    ctx.restore();
}

} // namespace velmora
