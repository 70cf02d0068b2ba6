/*
 * Draws a tag's value inside a bordered rectangle or circle, with a name above it when there is
 * room. render() paints the body first, then the name from shownName(), then the value in the
 * space that remains. The value box starts as the whole element and shrinks only if a name was
 * drawn, so the name step must come before the value step.
 */
#include "packages/plugins/system/tag_value/tag_value_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

namespace velmora {
namespace {

// The keys under "properties" and "options" repeat the names used in content(), so a new property
// or choice needs an entry in both languages.
const char *EN_US = R"~({"tagValue": {
  "label": "Tag value", "description": "Decorated tag value with its name", "panelTitle": "Tag value settings",
  "properties": {"value": "Value", "shape": "Shape", "alias": "Alias", "showName": "Show name",
    "nameFontSize": "Name font size", "nameColor": "Name colour", "decimalPlaces": "Decimal places", "unit": "Unit",
    "textColor": "Value colour", "fontSize": "Value font size", "backgroundColor": "Background",
    "borderColor": "Border colour", "borderWidth": "Border width"},
  "options": {"rect": "Rectangle", "circle": "Circle"},
  "groups": {"data": "Data", "name": "Name", "text": "Value", "style": "Style"}}})~";

const char *ZH_CN = R"~({"tagValue": {
  "label": "变量值", "description": "带名称与装饰的变量值", "panelTitle": "变量值设置",
  "properties": {"value": "数值", "shape": "形状", "alias": "别名", "showName": "显示名称",
    "nameFontSize": "名称字号", "nameColor": "名称颜色", "decimalPlaces": "小数位数", "unit": "单位",
    "textColor": "数值颜色", "fontSize": "数值字号", "backgroundColor": "背景颜色",
    "borderColor": "边框颜色", "borderWidth": "边框宽度"},
  "options": {"rect": "矩形", "circle": "圆形"},
  "groups": {"data": "数据", "name": "名称", "text": "数值", "style": "样式"}}})~";

} // namespace

plugins::TypeContent TagValuePlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        plugins::valueProperty(),
        {"shape", "enum", "rect", "style", {"rect", "circle"}},
        {"alias", "text", "", "name"},
        {"showName", "boolean", true, "name"},
        {"nameFontSize", "number", 12, "name"},
        {"nameColor", "color", "@token:textSecondary", "name"},
        plugins::decimalsProperty(2),
        {"unit", "text", "", "text"},
        {"textColor", "color", "@token:primary", "text"},
        {"fontSize", "number", 18, "text"},
        {"backgroundColor", "color", "@token:surface", "style"},
        {"borderColor", "color", "@token:border", "style"},
        {"borderWidth", "number", 1, "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system"), true};
}

QStringList TagValuePlugin::themeFollowingProperties() const
{
    // Lists each colour declared in content(), since all four default to theme tokens.
    return {QStringLiteral("textColor"), QStringLiteral("nameColor"), QStringLiteral("backgroundColor"),
            QStringLiteral("borderColor")};
}

QString TagValuePlugin::shownName() const
{
    // The order of the keys is the order of preference, and the first one that is not empty wins.
    // The alias is empty by default, so the tag's own name shows until someone sets one.
    for (const char *key : {"alias", "tagName", "tagId"})
        if (const QString name = styleString(QLatin1String(key), QString()); !name.isEmpty())
            return name;
    return {};
}

void TagValuePlugin::render(DrawContext &dc)
{
    plugins::QualityLook quality(dc, *this);
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    // Shortens the colour lookups below. It holds references to locals of this call, so it must
    // not outlive render().
    const auto color = [&](const char *key, const char *fallback) {
        return plugins::colorProp(dc, *this, QLatin1String(key), QLatin1String(fallback));
    };
    QPainterPath body;
    if (styleString(QStringLiteral("shape"), QStringLiteral("rect")) == QLatin1String("circle")) {
        // The shorter side sets the radius: an element of 160 x 48 gets a circle of radius 24
        // around (80, 24), and the sides stay bare.
        const double r = std::min(w, h) / 2;
        body.addEllipse(QPointF(w / 2, h / 2), r, r);
    } else {
        // The corner radius is 6, but shrinks on elements lower than 24; a height of 16 gives 4.
        body = DrawPipeline::roundedRectPath(QRectF(0, 0, w, h), std::min(6.0, h / 4));
    }
    // The save and restore pair encloses the colours and line width that are set for the body,
    // ahead of the text painting.
    ctx.save();
    ctx.setFillColor(color("backgroundColor", "@token:surface"));
    ctx.fillPath(body);
    // A border width of 0 or less leaves the outline out.
    if (const double bw = styleNumber(QStringLiteral("borderWidth"), 1); bw > 0) {
        ctx.setStrokeColor(color("borderColor", "@token:border"));
        ctx.setLineWidth(bw);
        ctx.strokePath(body);
    }
    ctx.restore();
    QRectF valueBox(0, 0, w, h);
    const QString name = shownName();
    // Below a height of 30 the name is left out and the value gets the full box. This test also
    // protects the clamp that follows: its upper limit h / 2 must not drop under 6, which
    // std::clamp requires.
    if (getStyleProp(QStringLiteral("showName"), true).toBool(true) && !name.isEmpty() && h >= 30) {
        const double nameSize = std::clamp(styleNumber(QStringLiteral("nameFontSize"), 12), 6.0, h / 2);
        plugins::ValueText n;
        n.value = name;
        n.font = plugins::cssFont(nameSize);
        n.color = color("nameColor", "@token:textSecondary");
        n.align = QStringLiteral("center");
        plugins::paintValueText(dc, QRectF(0, 2, w, nameSize * 1.4), n);
        // Only the top edge moves. With name size 12 in a height of 48, the value box runs from
        // 16.8 to 48 and the value is laid out in that lower part.
        valueBox.setTop(nameSize * 1.4);
    }
    plugins::ValueText v;
    v.value = plugins::readTag(*this).text;
    v.unit = styleString(QStringLiteral("unit"), QString());
    v.font = plugins::cssFont(styleNumber(QStringLiteral("fontSize"), 18), QStringLiteral("bold"));
    v.color = color("textColor", "@token:primary");
    // The unit shares the name's colour, so changing nameColor alters both.
    v.unitColor = color("nameColor", "@token:textSecondary");
    v.align = QStringLiteral("center");
    plugins::paintValueText(dc, valueBox, v);
}

} // namespace velmora
