/*
 * Paints a text box as a static picture: background, border and then either the text or, when that
 * is empty, a paler placeholder. The box is drawn before the text is looked at, so an empty one
 * still shows its frame. Text goes through one of two layouts, wrapped lines from the top or a
 * single line at half height that is shortened with an ellipsis. Both share the font, the inner
 * width and the horizontal anchor worked out beforehand, so a change to the padding affects them
 * alike.
 */
#include "packages/plugins/basic/textbox/textbox_plugin.h"

#include "core/draw/theme_color_resolver.h"
#include "packages/plugins/common/plugin_support.h"
#include "packages/plugins/common/text_layout.h"

#include <QFontMetricsF>

namespace velmora {
namespace {

const char *EN_US = R"~({"textbox": {
  "label": "Text box", "description": "Text box", "panelTitle": "Text box settings",
  "properties": {"text": "Text", "placeholder": "Placeholder", "padding": "Padding", "multiline": "Multiple lines",
    "readOnly": "Read only", "textColor": "Text colour", "fontSize": "Font size", "textAlign": "Text alignment",
    "backgroundColor": "Background", "borderColor": "Border colour", "borderWidth": "Border width",
    "borderStyle": "Border style", "borderRadius": "Corner radius"},
  "options": {"left": "Left", "center": "Centre", "right": "Right", "solid": "Solid", "dashed": "Dashed", "dotted": "Dotted"},
  "groups": {"basic": "Identity", "text": "Text", "style": "Style", "behavior": "Behaviour"}}})~";

const char *ZH_CN = R"~({"textbox": {
  "label": "文本框", "description": "文本框", "panelTitle": "文本框设置",
  "properties": {"text": "文本", "placeholder": "占位文本", "padding": "内边距", "multiline": "多行",
    "readOnly": "只读", "textColor": "文字颜色", "fontSize": "字号", "textAlign": "对齐方式",
    "backgroundColor": "背景颜色", "borderColor": "边框颜色", "borderWidth": "边框宽度",
    "borderStyle": "边框样式", "borderRadius": "圆角"},
  "options": {"left": "左对齐", "center": "居中", "right": "右对齐", "solid": "实线", "dashed": "虚线", "dotted": "点线"},
  "groups": {"basic": "基础", "text": "文本", "style": "样式", "behavior": "行为"}}})~";

} // namespace

plugins::TypeContent TextboxPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"text", "text", "", "basic", {}, QJsonObject{{"ui", QJsonObject{{"type", "textarea"}}}}},
        {"placeholder", "text", "Enter text", "basic"},
        {"padding", "number", 8, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 40}}}}},
        {"multiline", "boolean", false, "behavior"},
        {"readOnly", "boolean", false, "behavior"},
        {"textColor", "color", "@token:text", "text"},
        {"fontSize", "number", 14, "text"},
        {"textAlign", "enum", "left", "text", {"left", "center", "right"}},
        {"backgroundColor", "color", "#FFFFFFFF", "style"},
        {"borderColor", "color", "@token:border", "style"},
        {"borderWidth", "number", 1, "style"},
        {"borderStyle", "enum", "solid", "style", {"solid", "dashed", "dotted"}},
        {"borderRadius", "number", 4, "style"},
    };
    return {std::move(properties), EN_US, ZH_CN};
}

QStringList TextboxPlugin::themeFollowingProperties() const
{
    return {QStringLiteral("textColor"), QStringLiteral("backgroundColor"), QStringLiteral("borderColor")};
}

void TextboxPlugin::render(DrawContext &dc)
{
    PaintContext &ctx = dc.ctx();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const auto resolve = [&ctx](const QString &c) { return ThemeColorResolver::resolve(c, ctx.tokenSource()); };
    const bool readOnly = getStyleProp(QStringLiteral("readOnly"), false).toBool();
    QString background = resolve(styleString(QStringLiteral("backgroundColor"), QStringLiteral("#FFFFFFFF")));
    drawBackground(dc, background);
    // Read only shows as a second, nearly transparent black layer over the normal background,
    // which darkens whatever colour was chosen. It has to come before the border so that it does
    // not tint it.
    if (readOnly)
        drawBackground(dc, QStringLiteral("#0000000D"));
    drawBorder(dc, resolve(styleString(QStringLiteral("borderColor"), QStringLiteral("@token:border"))));

    const double padding = std::max(0.0, styleNumber(QStringLiteral("padding"), 8));
    const double fontSize = styleNumber(QStringLiteral("fontSize"), 14);
    const QFont font = PaintContext::fontFromCss(
        DrawPipeline::fontString(fontSize, QString(), QString(), QStringLiteral("Arial")));
    const QString text = styleString(QStringLiteral("text"), QString());
    const bool showingPlaceholder = text.isEmpty();
    const QString shown = showingPlaceholder ? styleString(QStringLiteral("placeholder"), QString()) : text;
    // With neither text nor placeholder there is nothing left to draw, and returning before the
    // save keeps save and restore paired.
    if (shown.isEmpty())
        return;
    const QString textColor = resolve(styleString(QStringLiteral("textColor"), QStringLiteral("@token:text")));
    const QColor color = ctx.resolveColor(textColor, Qt::black);
    // The placeholder keeps the hue of the text colour and 45 percent of its alpha, in whole
    // numbers: 255 becomes 114. A text colour that is already translucent fades further.
    const QColor drawn = showingPlaceholder ? QColor(color.red(), color.green(), color.blue(), color.alpha() * 45 / 100)
                                            : color;

    ctx.save();
    // The clip leaves half the padding on each side, a little more room than the layout uses. With
    // width 100 and padding 8 it runs from 4 to 96, while the text is laid out between 8 and 92,
    // so overhanging glyph edges are not cut.
    ctx.clipRect(QRectF(padding / 2, 0, std::max(0.0, w - padding), h));
    ctx.setFont(font);
    ctx.setFillStyle(QBrush(drawn));
    ctx.setTextBaseline(TextBaseline::Middle);
    const QString align = styleString(QStringLiteral("textAlign"), QStringLiteral("left"));
    ctx.setTextAlign(textAlignFromString(align));
    // x is the anchor for the alignment set just above: the middle of the box, its right inner
    // edge or its left inner edge. The two must change together.
    const double x = align == QLatin1String("center") ? w / 2 : align == QLatin1String("right") ? w - padding : padding;
    // Large padding in a narrow box would make the width negative, so at least 1 is kept for
    // wrapping and shortening.
    const double inner = std::max(1.0, w - 2 * padding);
    if (getStyleProp(QStringLiteral("multiline"), false).toBool()) {
        const double step = fontSize * 1.4;
        // Counts the whole lines that fit, and at least one even in a very low box. With height
        // 60, padding 8 and font size 14 the step is 19.6, and 52 / 19.6 gives 2 lines. The
        // wrapper gets this number as its line limit.
        const int fit = std::max(1, int((h - padding) / step));
        // Text is drawn around its middle, so the first line is centred half a step below the top
        // padding: at 4 + 9.8 = 13.8 in that example, and the second at 33.4.
        double y = padding / 2 + step / 2;
        for (const QString &line : plugins::wrapText(shown, font, inner, fit)) {
            ctx.fillText(line, x, y);
            y += step;
        }
    } else {
        // The text is shortened with the same font it is painted in, as otherwise the measured
        // width would not match the drawn one.
        ctx.fillText(QFontMetricsF(font).elidedText(shown, Qt::ElideRight, inner), x, h / 2);
    }
    ctx.restore();
}

} // namespace velmora
