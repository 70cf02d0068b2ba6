/*
 * Draws a check box with an optional label and keeps its state in live properties. Rendering, the
 * form value and the click handler all ask isChecked, so they agree on what counts as checked. A
 * click writes new property values and draws nothing itself; the next render reads them back.
 */
#include "packages/plugins/form/checkbox/checkbox_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

#include <QPainter>

namespace velmora {
namespace {

// The outer key equals MESSAGE_KEY, the keys under "properties" match the names in content(), and
// those under "options" match its enum values. A new setting needs an entry here and in the
// Chinese table.
const char *EN_US = R"~({"checkbox": {
  "label": "Check box", "description": "A check box with a label", "panelTitle": "Check box settings",
  "properties": {"checked": "Checked", "label": "Label", "indeterminate": "Indeterminate", "labelPosition": "Label position",
    "size": "Size", "checkedValue": "Checked value", "uncheckedValue": "Unchecked value", "defaultChecked": "Checked at start",
    "color": "Colour", "textColor": "Text colour"},
  "options": {"left": "Left", "right": "Right", "small": "Small", "medium": "Medium", "large": "Large"},
  "groups": {"basic": "State", "style": "Style"}}})~";

const char *ZH_CN = R"~({"checkbox": {
  "label": "复选框", "description": "带标签的复选框", "panelTitle": "复选框设置",
  "properties": {"checked": "选中", "label": "标签", "indeterminate": "半选", "labelPosition": "标签位置",
    "size": "尺寸", "checkedValue": "选中值", "uncheckedValue": "未选中值", "defaultChecked": "默认选中",
    "color": "颜色", "textColor": "文字颜色"},
  "options": {"left": "左", "right": "右", "small": "小", "medium": "中", "large": "大"},
  "groups": {"basic": "状态", "style": "样式"}}})~";

} // namespace

plugins::TypeContent CheckboxPlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        {"checked", "boolean", false, "basic", {}, QJsonObject{{"ui", QJsonObject{{"dataBindable", true}}}}},
        {"label", "text", "", "basic"},
        {"indeterminate", "boolean", false, "basic"},
        {"defaultChecked", "boolean", false, "basic"},
        {"checkedValue", "text", "true", "basic"},
        {"uncheckedValue", "text", "false", "basic"},
        {"labelPosition", "enum", "right", "style", {"left", "right"}},
        {"size", "enum", "medium", "style", {"small", "medium", "large"}},
        {"color", "color", "@token:primary", "style"},
        {"textColor", "color", "@token:text", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("form")};
}

// Either flag is enough, so a box with defaultChecked set reads as checked even while checked is
// false.
bool CheckboxPlugin::isChecked() const
{
    return getStyleProp(QStringLiteral("checked"), false).toBool()
           || getStyleProp(QStringLiteral("defaultChecked"), false).toBool();
}

QJsonValue CheckboxPlugin::formValue() const
{
    // The indeterminate flag plays no part here: a box drawn with a dash still reports one of the
    // two values, according to isChecked.
    return getStyleProp(isChecked() ? QStringLiteral("checkedValue") : QStringLiteral("uncheckedValue"));
}

void CheckboxPlugin::toggleAtRuntime()
{
    // Once clicked, the start state no longer speaks.
    const bool checked = !isChecked();
    // The new state is worked out before these writes, since isChecked depends on them. Without
    // clearing defaultChecked, a box that started checked could not be unchecked: checked would
    // turn false, but isChecked would still return true.
    setLiveValue(QStringLiteral("customProps.defaultChecked"), false);
    setLiveValue(QStringLiteral("customProps.checked"), checked);
    // A click also ends the indeterminate state, which would otherwise go on hiding the tick in
    // render.
    setLiveValue(QStringLiteral("customProps.indeterminate"), false);
}

void CheckboxPlugin::render(DrawContext &dc)
{
    const double w = dc.bounds().width(), h = dc.bounds().height();
    const QString size = styleString(QStringLiteral("size"), QStringLiteral("medium"));
    // An unknown size counts as medium, 16. The box also shrinks to fit, so a medium box in a 10 x
    // 30 area gets a side of 10.
    const double side = std::min({size == QLatin1String("small") ? 14.0 : size == QLatin1String("large") ? 20.0 : 16.0, w, h});
    const QString label = styleString(QStringLiteral("label"), QString());
    const bool labelLeft = styleString(QStringLiteral("labelPosition"), QStringLiteral("right")) == QLatin1String("left");
    // Without a label the box is centred: 16 in a width of 24 starts at 4. With one, it moves to
    // the edge opposite the text.
    const double boxX = label.isEmpty() ? (w - side) / 2 : labelLeft ? w - side : 0;
    const QRectF box(boxX, (h - side) / 2, side, side);
    const QString color = plugins::colorProp(dc, *this, QStringLiteral("color"), QStringLiteral("@token:primary"));
    const bool indeterminate = getStyleProp(QStringLiteral("indeterminate"), false).toBool();
    const bool checked = isChecked();
    // Both the tick and the dash are white and need the filled box behind them; the empty box gets
    // only an outline. Its half-unit inset keeps the one-unit stroke inside the box.
    if (checked || indeterminate)
        dc.fillRoundedRect(box, 3, color);
    else
        dc.strokeRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, QStringLiteral("#8C8C8CFF"), 1);
    QPainter &p = dc.ctx().painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Indeterminate is tested first, so it wins over the tick when both flags are set.
    if (indeterminate)
        p.drawLine(QPointF(box.left() + side * 0.25, box.center().y()), QPointF(box.right() - side * 0.25, box.center().y()));
    else if (checked)
        p.drawPolyline(QPolygonF{{box.left() + side * 0.22, box.top() + side * 0.52},
                                 {box.left() + side * 0.42, box.top() + side * 0.72},
                                 {box.left() + side * 0.78, box.top() + side * 0.3}});
    p.restore();
    if (label.isEmpty())
        return;
    plugins::ValueText t;
    t.value = label;
    t.font = plugins::cssFont(side * 0.9);
    t.color = plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("@token:text"));
    t.padding = 0;
    t.align = labelLeft ? QStringLiteral("right") : QStringLiteral("left");
    // Leaves a gap of 6 beside the box, with the text aligned towards it. At width 100 and side
    // 16, a right label spans 22..100 and a left one 0..78.
    plugins::paintValueText(dc, labelLeft ? QRectF(0, 0, box.left() - 6, h) : QRectF(box.right() + 6, 0, w - box.right() - 6, h), t);
}

} // namespace velmora
