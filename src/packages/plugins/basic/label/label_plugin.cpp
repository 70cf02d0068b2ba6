/*
 * Paints a text block with an optional unit behind it, and declares the properties and the two
 * message catalogues that describe it. render() draws background and border first, takes its
 * string from displayText(), splits it into lines and then places the block vertically and each
 * line horizontally. The unit decides much of the layout: with one set, wrapping is off, and the
 * width of unit and gap counts towards the alignment of the line. Nothing is cached between calls;
 * values are read from the style on each paint.
 */
#include "packages/plugins/basic/label/label_plugin.h"

#include "core/base/js_number.h"
#include "core/draw/color_utils.h"
#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/common/plugin_support.h"
#include "packages/plugins/common/text_layout.h"

#include <QFontMetricsF>

#include <cmath>

namespace velmora {
namespace {

const char *EN_US = R"~({"label": {
  "label": "Label", "description": "Text, optionally a number with unit", "panelTitle": "Label settings",
  "properties": {"text": "Text", "textColor": "Text colour", "fontSize": "Font size", "fontWeight": "Font weight",
    "fontStyle": "Font style", "textAlign": "Horizontal alignment", "verticalAlignment": "Vertical alignment",
    "lineHeight": "Line height", "wordWrap": "Wrap words", "maxLines": "Maximum lines", "decimalPlaces": "Decimal places",
    "unit": "Unit", "unitFontSize": "Unit font size", "unitFontColor": "Unit colour", "unitGap": "Unit gap",
    "backgroundColor": "Background", "borderColor": "Border colour", "borderWidth": "Border width", "borderRadius": "Corner radius",
    "textShadowColor": "Text shadow colour", "textShadowOffsetX": "Text shadow X", "textShadowOffsetY": "Text shadow Y",
    "textShadowBlur": "Text shadow blur"},
  "options": {"normal": "Normal", "bold": "Bold", "italic": "Italic", "left": "Left", "center": "Centre", "right": "Right",
    "top": "Top", "middle": "Middle", "bottom": "Bottom"},
  "groups": {"basic": "Identity", "text": "Text", "unit": "Unit", "style": "Style", "shadow": "Shadow"}}})~";

const char *ZH_CN = R"~({"label": {
  "label": "标签", "description": "文本，可显示带单位的数值", "panelTitle": "标签设置",
  "properties": {"text": "文本", "textColor": "文字颜色", "fontSize": "字号", "fontWeight": "字重",
    "fontStyle": "字体样式", "textAlign": "水平对齐", "verticalAlignment": "垂直对齐",
    "lineHeight": "行高", "wordWrap": "自动换行", "maxLines": "最大行数", "decimalPlaces": "小数位数",
    "unit": "单位", "unitFontSize": "单位字号", "unitFontColor": "单位颜色", "unitGap": "单位间距",
    "backgroundColor": "背景颜色", "borderColor": "边框颜色", "borderWidth": "边框宽度", "borderRadius": "圆角",
    "textShadowColor": "文字阴影颜色", "textShadowOffsetX": "文字阴影X", "textShadowOffsetY": "文字阴影Y",
    "textShadowBlur": "文字阴影模糊"},
  "options": {"normal": "常规", "bold": "粗体", "italic": "斜体", "left": "左", "center": "中", "right": "右",
    "top": "顶部", "middle": "居中", "bottom": "底部"},
  "groups": {"basic": "基础", "text": "文本", "unit": "单位", "style": "样式", "shadow": "阴影"}}})~";

} // namespace

plugins::TypeContent LabelPlugin::content()
{
    // The fallbacks passed to styleNumber() and styleString() in render() are separate from the
    // defaults listed here. The -1 for decimalPlaces is the off value: displayText() applies fixed
    // decimals from 0 upwards.
    std::vector<plugins::PropertySpec> properties = {
        {"text", "text", "Label", "basic"},
        {"textColor", "color", "@token:text", "text"},
        {"fontSize", "number", 14, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 8}, {"max", 200}}}}},
        {"fontWeight", "enum", "normal", "text", {"normal", "bold"}},
        {"fontStyle", "enum", "normal", "text", {"normal", "italic"}},
        {"textAlign", "enum", "left", "text", {"left", "center", "right"}},
        {"verticalAlignment", "enum", "middle", "text", {"top", "middle", "bottom"}},
        {"lineHeight",
         "number",
         1.5,
         "text",
         {},
         QJsonObject{{"valueSchema", QJsonObject{{"min", 0.8}, {"max", 4}, {"step", 0.1}}}}},
        {"wordWrap", "boolean", true, "text"},
        {"maxLines", "number", 0, "text", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 100}}}}},
        {"decimalPlaces", "number", -1, "unit", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", -1}, {"max", 6}}}}},
        {"unit",
         "text",
         "",
         "unit",
         {},
         QJsonObject{{"ui", QJsonObject{{"options", QJsonArray{"°C", "%", "MPa", "kV", "rpm", "m³/h"}}}}}},
        {"unitFontSize", "number", 12, "unit"},
        {"unitFontColor", "color", "@token:textSecondary", "unit"},
        {"unitGap", "number", 4, "unit"},
        {"backgroundColor", "color", "#00000000", "style"},
        {"borderColor", "color", "#00000000", "style"},
        {"borderWidth", "number", 0, "style"},
        {"borderRadius", "number", 0, "style"},
        {"textShadowColor", "color", "#00000000", "shadow"},
        {"textShadowOffsetX", "number", 0, "shadow"},
        {"textShadowOffsetY", "number", 1, "shadow"},
        {"textShadowBlur", "number", 2, "shadow"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

// Sorts the stored value by its JSON type, since the text may be a boolean, a number or a string.
// With decimalPlaces 2, both the number 3.14159 and the string " 3.14159 " come out as 3.14, while
// "12 kV" does not parse as a number and is shown unchanged.
QString LabelPlugin::displayText() const
{
    const QJsonValue value = getStyleProp(QStringLiteral("text"), QString());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    const int decimals = int(styleNumber(QStringLiteral("decimalPlaces"), -1));
    bool numeric = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().trimmed().toDouble(&numeric);
    // A string such as "inf" or "nan" can parse as a number, and the finite check keeps it out of
    // toFixed(). The decimals are capped at 20.
    if (numeric && std::isfinite(number) && decimals >= 0)
        return js::toFixed(number, std::min(decimals, 20));
    // A numeric string without configured decimals keeps its own spelling, so "1.50" stays "1.50"
    // and leading zeros survive.
    return value.isDouble() ? js::numberToString(number) : value.toString();
}

QStringList LabelPlugin::themeFollowingProperties() const
{
    return {QStringLiteral("textColor"), QStringLiteral("unitFontColor")};
}

void LabelPlugin::render(DrawContext &dc)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    // Colours may be stored as theme tokens such as "@token:text"; each goes through this lambda
    // before it is painted or tested for transparency.
    const auto resolve = [&ctx](const QString &c) { return ThemeColorResolver::resolve(c, ctx.tokenSource()); };
    drawBackground(dc, resolve(styleString(QStringLiteral("backgroundColor"), QStringLiteral("#00000000"))));
    drawBorder(dc, resolve(styleString(QStringLiteral("borderColor"), QStringLiteral("#00000000"))));

    const double fontSize = styleNumber(QStringLiteral("fontSize"), 14);
    const QString weight = styleString(QStringLiteral("fontWeight"), QStringLiteral("normal"));
    const QString fontStyle = styleString(QStringLiteral("fontStyle"), QStringLiteral("normal"));
    const QFont font = PaintContext::fontFromCss(
        DrawPipeline::fontString(fontSize, weight, fontStyle == QLatin1String("normal") ? QString() : fontStyle,
                                 styleString(QStringLiteral("fontFamily"), QStringLiteral("Arial"))));
    const QString unit = styleString(QStringLiteral("unit"), QString());
    const double unitSize = styleNumber(QStringLiteral("unitFontSize"), 12);
    const QFont unitFont = PaintContext::fontFromCss(
        DrawPipeline::fontString(unitSize, QString(), QString(), QStringLiteral("Arial")));
    const double gap = unit.isEmpty() ? 0 : styleNumber(QStringLiteral("unitGap"), 4);
    // The gap is part of unitWidth, so text, gap and unit are aligned as one piece. Without a unit
    // both are zero and the line is measured alone.
    const double unitWidth = unit.isEmpty() ? 0 : QFontMetricsF(unitFont).horizontalAdvance(unit) + gap;

    const QString text = displayText();
    // A unit belongs directly behind a single line, so setting one turns wrapping off even when
    // wordWrap is true; maxLines then has no effect either.
    const bool wrap = getStyleProp(QStringLiteral("wordWrap"), true).toBool(true) && unit.isEmpty();
    const int maxLines = int(styleNumber(QStringLiteral("maxLines"), 0));
    // The width handed to the wrapper is at least 1, even for a box of zero width.
    const QStringList lines = wrap ? plugins::wrapText(text, font, std::max(1.0, w), maxLines) : QStringList{text};
    const double lineStep = fontSize * styleNumber(QStringLiteral("lineHeight"), 1.5);
    // The last line counts with its font size and the lines before it with the full step. Three
    // lines at size 14 and line height 1.5 give a step of 21 and a block of 21 * 2 + 14 = 56; a
    // single line is just 14 high, whatever the line height.
    const double blockHeight = lines.size() == 1 ? fontSize : lineStep * (lines.size() - 1) + fontSize;
    const QString valign = styleString(QStringLiteral("verticalAlignment"), QStringLiteral("middle"));
    // In a box 100 high, the 56 high block starts at 22 for middle and at 44 for bottom. A block
    // taller than the box gets a negative start here, and the clip below cuts off what sticks out.
    double top = valign == QLatin1String("top")      ? 0
                 : valign == QLatin1String("bottom") ? h - blockHeight
                                                     : (h - blockHeight) / 2;
    const QString align = styleString(QStringLiteral("textAlign"), QStringLiteral("left"));

    ctx.save();
    ctx.clipRect(QRectF(0, 0, w, h));
    const QString shadow = resolve(styleString(QStringLiteral("textShadowColor"), QStringLiteral("#00000000")));
    // The shadow is set inside the save and restore pair, after background and border are painted,
    // so it applies to the text and the unit and ends with this method.
    if (!isTransparentColor(shadow))
        ctx.setShadow(ctx.resolveColor(shadow), styleNumber(QStringLiteral("textShadowBlur"), 0),
                      styleNumber(QStringLiteral("textShadowOffsetX"), 0),
                      styleNumber(QStringLiteral("textShadowOffsetY"), 0));
    ctx.setFont(font);
    ctx.setFillColor(resolve(styleString(QStringLiteral("textColor"), QStringLiteral("@token:text"))));
    ctx.setTextBaseline(TextBaseline::Middle);
    const QFontMetricsF fm(font);
    for (const QString &line : lines) {
        const double lineWidth = fm.horizontalAdvance(line) + unitWidth;
        // A line wider than the box gets a negative x when centred or right-aligned: centring
        // loses both ends to the clip, right alignment loses the start.
        const double x = align == QLatin1String("center")  ? (w - lineWidth) / 2
                         : align == QLatin1String("right") ? w - lineWidth
                                                           : 0;
        // x is already the left edge for each alignment, so the context has to draw from the left;
        // another setting would shift the line a second time.
        ctx.setTextAlign(TextAlign::Left);
        // The baseline is the middle of the text, hence half a font size below the top of the
        // line.
        ctx.fillText(line, x, top + fontSize / 2);
        if (!unit.isEmpty()) {
            ctx.save();
            ctx.setFont(unitFont);
            ctx.setFillColor(
                resolve(styleString(QStringLiteral("unitFontColor"), QStringLiteral("@token:textSecondary"))));
            // The unit shares the vertical centre of the text, so a smaller unit font sits centred
            // beside it and not on its baseline. The inner save and restore keep its font and
            // colour from leaking out.
            ctx.fillText(unit, x + fm.horizontalAdvance(line) + gap, top + fontSize / 2);
            ctx.restore();
        }
        top += lineStep;
    }
    ctx.restore();
}

} // namespace velmora
