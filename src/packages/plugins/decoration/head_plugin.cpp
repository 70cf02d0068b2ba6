/*
 * Supplies the settings and the painting for the six header decorations, chosen by a number n from
 * 1 to 6. headContent builds the property list and the message tables, and paintHead reads
 * properties back by the same names, so renaming a setting means changing both. Numbers 3 and 6
 * take a separate title path that returns early; the others draw their lines in a switch.
 */
#include "packages/plugins/decoration/head_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"
#include "packages/plugins/decoration/decoration_support.h"

#include <QPainter>

namespace velmora::decoration {

plugins::TypeContent headContent(int n)
{
    std::vector<plugins::PropertySpec> properties = sharedDecorationProperties();
    const bool titled = n == 3 || n == 6;
    if (titled) {
        properties.push_back({"dataset", "text", "Plant overview", "content"});
        properties.push_back({"textColor", "color", "@token:text", "content"});
        properties.push_back({"textSize", "number", 24, "content"});
    } else {
        // Only the untitled headers get a line height. The one for head02 starts at 3, equal to
        // its default height in HEAD_HEIGHTS.
        properties.push_back({"dur", "number", 3, "motion"});
        properties.push_back({"lineHeight", "number", n == 2 ? 3 : 2, "style"});
    }
    if (n == 1)
        properties.push_back({"endWidth", "number", 60, "style"});
    if (n == 4)
        properties.push_back({"reverse", "boolean", false, "style"});
    // Pads to two digits, so n = 3 gives "03" and the label "Header 03".
    const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    // n counts from 1 and the array from 0; an n outside 1..6 would index outside HEAD_TYPES.
    const char *type = HEAD_TYPES[size_t(n - 1)];
    return {std::move(properties),
            ownTable(type, QStringLiteral("Header ") + number,
                     titled ? QStringLiteral("Decorative header with a title") : QStringLiteral("Decorative header line"),
                     QStringLiteral("Header ") + number + QStringLiteral(" settings")),
            ownTable(type, QStringLiteral("头部") + number, titled ? QStringLiteral("带标题的装饰头部") : QStringLiteral("装饰头部线"),
                     QStringLiteral("头部") + number + QStringLiteral("设置")),
            QStringLiteral("decorates_head"),
            false,
            decorationLabels(QStringLiteral("en-US")),
            decorationLabels(QStringLiteral("zh-CN"))};
}

void paintHead(int n, DrawContext &dc, const BasePlugin &g)
{
    const Palette c = paletteOf(dc, g);
    QPainter &p = dc.ctx().painter();
    const double w = dc.bounds().width(), h = dc.bounds().height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (c.background.alpha() > 0)
        p.fillRect(QRectF(0, 0, w, h), c.background);
    // The upper bound is raised to at least 0.5 because std::clamp needs low <= high, even when
    // the box is flatter than that.
    const double line = std::clamp(g.styleNumber(QStringLiteral("lineHeight"), 2), 0.5, std::max(0.5, h));
    const double mid = h / 2;
    if (n == 3 || n == 6) {
        // A title between two wings that rise towards it.
        const double textSize = std::clamp(g.styleNumber(QStringLiteral("textSize"), 24), 6.0, std::max(6.0, h));
        // At 500 x 70 with text size 24 this is min(250, 288) = 250, so left is 125 and right is
        // 375.
        const double titleW = std::min(w * 0.5, textSize * 12);
        const double left = (w - titleW) / 2, right = left + titleW;
        p.setPen(QPen(c.color1, 2));
        // At height 70 the wings run at 52.5 for head03 and 24.5 for head06; both climb to 10.5
        // within the 20 units beside the title.
        const double y = n == 3 ? h * 0.75 : h * 0.35;
        p.drawPolyline(QPolygonF{{0, y}, {left - 20, y}, {left, h * 0.15}, {right, h * 0.15}, {right + 20, y}, {w, y}});
        p.setPen(QPen(c.color2, 1));
        p.drawLine(QPointF(left, h - 4), QPointF(right, h - 4));
        plugins::ValueText t;
        t.value = g.styleString(QStringLiteral("dataset"), QString());
        t.font = plugins::cssFont(textSize, QStringLiteral("bold"));
        t.color = plugins::colorProp(dc, g, QStringLiteral("textColor"), QStringLiteral("@token:text"));
        t.align = QStringLiteral("center");
        plugins::paintValueText(dc, QRectF(left, h * 0.15, titleW, h * 0.8), t);
        // This branch returns early, so it needs its own restore; the painter comes from the draw
        // context and would otherwise keep the changed state.
        p.restore();
        return;
    }
    switch (n) {
    case 1: { // a line with wider ends
        const double end = std::clamp(g.styleNumber(QStringLiteral("endWidth"), 60), 0.0, w / 2);
        p.fillRect(QRectF(0, mid - line / 2, w, line), c.color2);
        p.fillRect(QRectF(0, mid - line * 1.5, end, line * 3), c.color1);
        p.fillRect(QRectF(w - end, mid - line * 1.5, end, line * 3), c.color1);
        break;
    }
    case 2: { // a thin fading line
        QLinearGradient fade(0, 0, w, 0);
        // The same colour at alpha 0, so the hue stays put and only the opacity changes towards
        // both edges.
        QColor clear = c.color1;
        clear.setAlphaF(0);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.5, c.color1);
        fade.setColorAt(1, clear);
        p.fillRect(QRectF(0, 0, w, std::min(h, line)), fade);
        break;
    }
    case 4: { // dashes that step down to one side
        const bool reverse = g.getStyleProp(QStringLiteral("reverse"), false).toBool();
        // At least three dashes, which keeps the divisor count - 1 above zero. A width of 400
        // gives 16 slots of 25, each with a dash of 21 and 2 free on either side.
        const int count = std::max(3, int(w / 24));
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / (count - 1);
            QColor dash = i % 2 ? c.color2 : c.color1;
            // Scales the colour's own alpha, from 0.2 up to 1 going right, or from 1 down to 0.2
            // when reverse is set.
            dash.setAlphaF(dash.alphaF() * (reverse ? 1 - t * 0.8 : 0.2 + t * 0.8));
            p.fillRect(QRectF(i * w / count + 2, mid - line, w / count - 4, line * 2), dash);
        }
        break;
    }
    default: { // 5: a line with a travelling highlight in its middle
        p.fillRect(QRectF(0, mid - line / 2, w, line), c.color2);
        p.fillRect(QRectF(w * 0.4, mid - line, w * 0.2, line * 2), c.color1);
        break;
    }
    }
    p.restore();
}

} // namespace velmora::decoration
