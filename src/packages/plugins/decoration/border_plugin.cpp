/*
 * Defines and draws nineteen numbered decorative frames. One function states the properties and
 * texts of a number, the other reads those properties back by key and paints the shape, so keys
 * and defaults have to agree between the two. The drawing works from one inset rectangle and one
 * corner length derived from its shorter side, which lets the ornaments scale with the graphic.
 */
#include "packages/plugins/decoration/border_plugin.h"

#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"
#include "packages/plugins/decoration/decoration_support.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora::decoration {
namespace {

// Indexed by n - 1, so the order has to follow the cases of paintBorder; the names end up in the
// English description.
const char *const STYLE_NAMES_EN[BORDER_COUNT] = {
    "corner brackets", "double line", "cut corners", "titled", "side bars", "studded", "glow", "dashed",
    "notched", "corner wedges", "headed", "double brackets", "two-tone", "hex grid", "art deco",
    "Scandinavian minimal", "cyberpunk neon", "Moroccan arabesque", "Swiss typographic"};

// Runs clockwise from the top edge and repeats its first point as the ninth, because drawPolyline
// does not close a shape by itself.
QPolygonF chamfered(const QRectF &r, double cut)
{
    return {{r.left() + cut, r.top()},     {r.right() - cut, r.top()},    {r.right(), r.top() + cut},
            {r.right(), r.bottom() - cut}, {r.right() - cut, r.bottom()}, {r.left() + cut, r.bottom()},
            {r.left(), r.bottom() - cut},  {r.left(), r.top() + cut},     {r.left() + cut, r.top()}};
}

// Each arm points inwards: a corner on the left edge gets a positive dx and one on the right a
// negative dx, and the same goes for top and bottom. The three points form one polyline so that
// the corner is joined.
void brackets(QPainter &p, const QRectF &r, double len)
{
    for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
        const double dx = corner.x() == r.left() ? len : -len, dy = corner.y() == r.top() ? len : -len;
        p.drawPolyline(QPolygonF{corner + QPointF(0, dy), corner, corner + QPointF(dx, 0)});
    }
}

// The mitre join keeps corners sharp, and the square cap lengthens an open line by half the pen
// width at each end.
QPen pen(const QColor &c, double w, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(c, w, style, Qt::SquareCap, Qt::MiterJoin);
}

} // namespace

// n must be 1 to 19: it is used as n - 1 in two arrays without a check. The shared colours come
// first, then the extras of that number.
plugins::TypeContent borderContent(int n)
{
    std::vector<plugins::PropertySpec> properties = sharedDecorationProperties();
    if (n == 1 || n == 8)
        properties.push_back({"dur", "number", 3, "motion"});
    // The title settings are read only by case 4 of paintBorder, which repeats the same defaults.
    if (n == 4) {
        properties.push_back({"title", "text", "Title", "content"});
        properties.push_back({"titleColor", "color", "@token:text", "content"});
        properties.push_back({"titleSize", "number", 16, "content"});
        properties.push_back({"titleWidth", "number", 200, "content"});
    }
    if (n == 14) {
        properties.push_back({"hexGrid", "boolean", true, "content"});
        properties.push_back({"scanLine", "boolean", true, "content"});
        properties.push_back({"coreLines", "boolean", true, "content"});
    }
    // Only numbers 15 to 19 draw with color3 and test the two ornament switches, so the others do
    // not offer them.
    if (n >= 15) {
        properties.push_back({"color3", "color", "@token:textSecondary", "style"});
        properties.push_back({"decoration1", "boolean", true, "content"});
        properties.push_back({"decoration2", "boolean", true, "content"});
        properties.push_back({"animationSpeed", "number", 1, "motion"});
    }
    // Padded to two digits to match the type names: 3 gives "03" and 12 gives "12".
    const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    const char *type = BORDER_TYPES[size_t(n - 1)];
    return {std::move(properties),
            ownTable(type, QStringLiteral("Border ") + number, QStringLiteral("Decorative frame, ") + QLatin1String(STYLE_NAMES_EN[n - 1]),
                     QStringLiteral("Border ") + number + QStringLiteral(" settings")),
            ownTable(type, QStringLiteral("边框") + number, QStringLiteral("装饰边框"), QStringLiteral("边框") + number + QStringLiteral("设置")),
            QStringLiteral("decorates_borders"),
            false,
            decorationLabels(QStringLiteral("en-US")),
            decorationLabels(QStringLiteral("zh-CN"))};
}

// Paints the background first and the chosen frame over it. Coordinates start at 0,0 and only the
// size is taken from the bounds. Any n outside 1 to 18 is drawn as number 19.
void paintBorder(int n, DrawContext &dc, const BasePlugin &g)
{
    const Palette c = paletteOf(dc, g);
    QPainter &p = dc.ctx().painter();
    const QRectF box = QRectF(QPointF(0, 0), dc.bounds().size());
    // A stroke reaches half its width beyond its path, so an inset of 2 keeps a pen up to 4 wide
    // inside the box on a straight edge.
    const QRectF r = box.adjusted(2, 2, -2, -2);
    const double side = std::min(r.width(), r.height());
    // At the default 400 by 300 the shorter side of r is 296, giving a length of 35.5. The limits
    // take over below a side of 50 and above about 333.
    const double len = std::clamp(side * 0.12, 6.0, 40.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // The fill covers the whole inset rectangle, including the area outside cut or rounded
    // corners.
    if (c.background.alpha() > 0)
        p.fillRect(r, c.background);
    // The alpha is multiplied, not replaced, so a colour that is already translucent stays in
    // proportion: 0.8 becomes 0.28.
    QColor faint = c.color2;
    faint.setAlphaF(faint.alphaF() * 0.35);
    switch (n) {
    case 1: // corner brackets over a faint frame
        p.setPen(pen(faint, 1));
        p.drawRect(r);
        // The brackets come after the frame so that their wider stroke covers it at the corners.
        p.setPen(pen(c.color1, 3));
        brackets(p, r, len);
        break;
    case 2:
        p.setPen(pen(c.color1, 2));
        p.drawRect(r);
        p.setPen(pen(c.color2, 1));
        p.drawRect(r.adjusted(6, 6, -6, -6));
        break;
    case 3:
        p.setPen(pen(c.color1, 2));
        p.drawPolyline(chamfered(r, len));
        p.setPen(pen(c.color2, 1, Qt::DashLine));
        // The inner outline sits 6 further in and has a smaller cut, 24.9 where the outer one is
        // 35.5.
        p.drawPolyline(chamfered(r.adjusted(6, 6, -6, -6), len * 0.7));
        break;
    case 4: { // a frame with a title box across its top
        const double titleW = std::clamp(g.styleNumber(QStringLiteral("titleWidth"), 200), 20.0, r.width());
        // The title box grows with the text, 28.8 high for size 16, but takes at most half of the
        // frame's height.
        const double titleH = std::clamp(g.styleNumber(QStringLiteral("titleSize"), 16) * 1.8, 10.0, r.height() / 2);
        const QRectF title(r.center().x() - titleW / 2, r.top(), titleW, titleH);
        p.setPen(pen(c.color1, 2));
        // The frame starts half a title height down, so its top line runs behind the middle of the
        // title box. The box is filled afterwards and hides that stretch of line.
        p.drawRect(r.adjusted(0, titleH / 2, 0, 0));
        p.fillRect(title, c.color2);
        plugins::ValueText t;
        t.value = g.styleString(QStringLiteral("title"), QStringLiteral("Title"));
        t.font = plugins::cssFont(g.styleNumber(QStringLiteral("titleSize"), 16), QStringLiteral("bold"));
        t.color = plugins::colorProp(dc, g, QStringLiteral("titleColor"), QStringLiteral("@token:text"));
        t.align = QStringLiteral("center");
        // paintValueText saves and restores the state itself and clips a long title to the box.
        plugins::paintValueText(dc, title, t);
        break;
    }
    case 5:
        // The bars lie wholly inside r, the right one being measured back from the edge.
        p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), c.color1);
        p.fillRect(QRectF(r.right() - 4, r.top(), 4, r.height()), c.color1);
        p.setPen(pen(c.color2, 1));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        break;
    case 6:
        p.setPen(pen(c.color1, 1.5));
        p.drawRoundedRect(r, 8, 8);
        // The squares are centred on the corner points of r, where the rounded line is missing.
        // The arc of radius 8 passes about 2.3 in from each side, so the square covers its middle.
        for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            p.fillRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)), c.color2);
        break;
    case 7: {
        QColor glow = c.color1;
        glow.setAlphaF(glow.alphaF() * 0.3);
        // The glow is a pen 8 wide on a path 4 inside r, so its outer edge just meets r. The thin
        // line follows the same path and has to come second to stay visible.
        p.setPen(pen(glow, 8));
        p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 6, 6);
        p.setPen(pen(c.color2, 1.5));
        p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 6, 6);
        break;
    }
    case 8:
        p.setPen(pen(c.color1, 2, Qt::DashLine));
        p.drawRect(r);
        // Without this the dots would get a dashed outline from the frame's pen.
        p.setPen(Qt::NoPen);
        p.setBrush(c.color2);
        for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            p.drawEllipse(corner, 4, 4);
        break;
    case 9: {
        p.setPen(pen(c.color1, 2));
        p.drawRect(r);
        p.setPen(pen(c.color2, 4));
        // The notches are thick strokes laid over the frame, reaching this far to both sides of
        // each edge's middle: about 71 long at the default size, plus the caps.
        const double notch = len;
        p.drawLine(QPointF(r.center().x() - notch, r.top()), QPointF(r.center().x() + notch, r.top()));
        p.drawLine(QPointF(r.center().x() - notch, r.bottom()), QPointF(r.center().x() + notch, r.bottom()));
        p.drawLine(QPointF(r.left(), r.center().y() - notch), QPointF(r.left(), r.center().y() + notch));
        p.drawLine(QPointF(r.right(), r.center().y() - notch), QPointF(r.right(), r.center().y() + notch));
        break;
    }
    case 10:
        p.setPen(pen(faint, 1));
        p.drawRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(c.color1);
        // Each wedge is a right-angled triangle with its right angle on the corner and both legs
        // len long.
        p.drawPolygon(QPolygonF{r.topLeft(), r.topLeft() + QPointF(len, 0), r.topLeft() + QPointF(0, len)});
        p.drawPolygon(QPolygonF{r.topRight(), r.topRight() - QPointF(len, 0), r.topRight() + QPointF(0, len)});
        p.drawPolygon(QPolygonF{r.bottomRight(), r.bottomRight() - QPointF(len, 0), r.bottomRight() - QPointF(0, len)});
        p.drawPolygon(QPolygonF{r.bottomLeft(), r.bottomLeft() + QPointF(len, 0), r.bottomLeft() - QPointF(0, len)});
        break;
    case 11: {
        // The header is a trapezoid whose top edge takes the middle half of the width and whose
        // sides slope at 45 degrees. With r 396 by 296 it is 24 high, 198 wide at the top and 150
        // at the bottom.
        const double head = std::min(24.0, r.height() / 4);
        p.setPen(Qt::NoPen);
        p.setBrush(c.color1);
        p.drawPolygon(QPolygonF{{r.left() + r.width() * 0.25, r.top()}, {r.right() - r.width() * 0.25, r.top()},
                                {r.right() - r.width() * 0.25 - head, r.top() + head},
                                {r.left() + r.width() * 0.25 + head, r.top() + head}});
        p.setPen(pen(c.color2, 1.5));
        // The brush must be cleared before the frame is drawn, or drawRect would fill the whole
        // area and hide the header.
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    }
    case 12:
        p.setPen(pen(c.color1, 2));
        brackets(p, r, len);
        p.setPen(pen(c.color2, 1));
        // The second set sits 6 further in with arms 0.6 as long, so the pairs read as nested.
        brackets(p, r.adjusted(6, 6, -6, -6), len * 0.6);
        break;
    case 13: {
        // The gradient spans the corners of the whole frame, so the colour shifts along the
        // outline from top left to bottom right. The pen is built here because the helper takes
        // only a plain colour.
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, c.color1);
        gradient.setColorAt(1, c.color2);
        p.setPen(QPen(QBrush(gradient), 3));
        p.drawRoundedRect(r, 10, 10);
        break;
    }
    case 14: { // hex grid, scan line and core lines
        // The inner true is used when nothing is stored, the one in toBool when the stored value
        // is not a boolean. The other switches below work the same way.
        if (g.getStyleProp(QStringLiteral("hexGrid"), true).toBool(true)) {
            p.save();
            // Cells on the rim reach past the frame, so they are clipped to its cut outline. The
            // clip is undone before the lines are drawn; otherwise it would cut off the outer half
            // of the outline's stroke.
            p.setClipPath([&] {
                QPainterPath inside;
                inside.addPolygon(chamfered(r, len));
                return inside;
            }());
            p.setPen(pen(faint, 1));
            // The cell width follows the shorter side, 29.6 for 296; the minimum of 8 keeps a
            // small frame from being filled with tiny cells.
            const double hex = std::max(8.0, side / 10);
            // Rows are 0.87 of a cell apart, columns 1.5 cells, and odd rows are shifted by 0.75
            // to fall between their neighbours. For a cell of 29.6 that is 25.8, 44.4 and 22.2.
            // The row number is recovered from y by rounding, since the summed steps are not exact
            // and truncation could give the wrong parity.
            for (double y = r.top(); y < r.bottom(); y += hex * 0.87)
                for (double x = r.left() + (int(std::lround((y - r.top()) / (hex * 0.87))) % 2) * hex * 0.75; x < r.right();
                     x += hex * 1.5) {
                    QPolygonF cell;
                    for (int i = 0; i < 6; ++i)
                        cell << QPointF(x + hex / 2 * std::cos(i * M_PI / 3), y + hex / 2 * std::sin(i * M_PI / 3));
                    p.drawPolygon(cell);
                }
            p.restore();
        }
        if (g.getStyleProp(QStringLiteral("scanLine"), true).toBool(true)) {
            p.setPen(pen(c.color2, 2));
            // The line stands still at 30 percent of the height.
            p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.3), QPointF(r.right(), r.top() + r.height() * 0.3));
        }
        if (g.getStyleProp(QStringLiteral("coreLines"), true).toBool(true)) {
            p.setPen(pen(c.color1, 1));
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        }
        // The outline comes last so that it lies over the ends of the inner lines.
        p.setPen(pen(c.color1, 2));
        p.drawPolyline(chamfered(r, len));
        break;
    }
    case 15: { // art deco: stepped corners and rays
        p.setPen(pen(c.color1, 2));
        p.drawRect(r);
        if (g.getStyleProp(QStringLiteral("decoration1"), true).toBool(true)) {
            p.setPen(pen(c.color2, 1.5));
            // Each step moves 5 further in and shortens the arms by a fifth of len: insets 5, 10
            // and 15 with arms of 28.4, 21.3 and 14.2 for a len of 35.5.
            for (int step = 1; step <= 3; ++step)
                brackets(p, r.adjusted(step * 5, step * 5, -step * 5, -step * 5), len * (1 - step * 0.2));
        }
        if (g.getStyleProp(QStringLiteral("decoration2"), true).toBool(true)) {
            p.setPen(pen(c.color3, 1));
            for (int i = 0; i < 7; ++i) {
                // Seven rays fan out below the top centre at 22.5 to 157.5 degrees, left to right
                // because the cosine is subtracted. The fan is flattened, 2 len sideways but 1.2
                // len down; the fourth ray, at 90 degrees, goes straight down.
                const double a = M_PI * (i + 1) / 8;
                p.drawLine(QPointF(r.center().x(), r.top()),
                           QPointF(r.center().x() - std::cos(a) * len * 2, r.top() + std::sin(a) * len * 1.2));
            }
        }
        break;
    }
    case 16: { // Scandinavian minimal: one thin line, open corners
        // Every side stops this far short of its corners, which leaves them open.
        const double gap = len * 0.5;
        p.setPen(pen(c.color1, 1));
        p.drawLine(QPointF(r.left() + gap, r.top()), QPointF(r.right() - gap, r.top()));
        p.drawLine(QPointF(r.left() + gap, r.bottom()), QPointF(r.right() - gap, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + gap), QPointF(r.left(), r.bottom() - gap));
        p.drawLine(QPointF(r.right(), r.top() + gap), QPointF(r.right(), r.bottom() - gap));
        if (g.getStyleProp(QStringLiteral("decoration1"), true).toBool(true))
            p.fillRect(QRectF(r.left() + gap, r.top() - 1.5, len, 3), c.color2);
        if (g.getStyleProp(QStringLiteral("decoration2"), true).toBool(true)) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.color3);
            p.drawEllipse(QPointF(r.right() - gap, r.bottom()), 3, 3);
        }
        break;
    }
    case 17: { // cyberpunk neon: slanted cut, glowing double line
        QColor glow = c.color1;
        glow.setAlphaF(glow.alphaF() * 0.35);
        // The glow reaches 3.5 beyond its path, so the outline moves in by 3 more; with the inset
        // of r that leaves 1.5 to the edge of the box.
        const QPolygonF outline = chamfered(r.adjusted(3, 3, -3, -3), len * 1.2);
        p.setPen(pen(glow, 7));
        p.drawPolyline(outline);
        p.setPen(pen(c.color1, 1.5));
        p.drawPolyline(outline);
        if (g.getStyleProp(QStringLiteral("decoration1"), true).toBool(true)) {
            p.setPen(pen(c.color2, 2));
            // The accent stops 1.4 len before the right edge, to stay clear of the corner cut of
            // 1.2 len.
            p.drawLine(QPointF(r.right() - len * 3, r.bottom() - 8), QPointF(r.right() - len * 1.4, r.bottom() - 8));
        }
        if (g.getStyleProp(QStringLiteral("decoration2"), true).toBool(true))
            for (int i = 0; i < 4; ++i)
                p.fillRect(QRectF(r.left() + len * 1.4 + i * 8, r.top() + 5, 5, 3), c.color3);
        break;
    }
    case 18: { // Moroccan arabesque: arches along the top and bottom
        p.setPen(pen(c.color2, 1.5));
        p.drawRect(r);
        // The width is shared out evenly among whole arches, at least two. With r 396 wide and len
        // 35.5, 396 / 71 is cut to 5 arches of 79.2 each.
        const int arches = std::max(2, int(r.width() / std::max(20.0, len * 2)));
        const double w = r.width() / arches;
        p.setPen(pen(c.color1, 1.5));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Each
        // circle is centred on the edge: starting at 180 draws its lower half, hanging from the
        // top, and starting at 0 its upper half, rising from the bottom.
        for (int i = 0; i < arches; ++i) {
            if (g.getStyleProp(QStringLiteral("decoration1"), true).toBool(true))
                p.drawArc(QRectF(r.left() + i * w, r.top() - w / 2, w, w), 180 * 16, 180 * 16);
            if (g.getStyleProp(QStringLiteral("decoration2"), true).toBool(true))
                p.drawArc(QRectF(r.left() + i * w, r.bottom() - w / 2, w, w), 0, 180 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c.color3);
        for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            p.drawPolygon(QPolygonF{corner + QPointF(0, -5), corner + QPointF(5, 0), corner + QPointF(0, 5),
                                    corner + QPointF(-5, 0)});
        break;
    }
    default: { // 19, Swiss typographic: a heavy bar, a grid, a rule
        // The bar is limited to the frame's own size, so it does not stick out of a very small
        // one.
        p.fillRect(QRectF(r.left(), r.top(), std::min(r.width(), len * 3), std::min(r.height(), 8.0)), c.color1);
        if (g.getStyleProp(QStringLiteral("decoration1"), true).toBool(true)) {
            p.setPen(pen(faint, 1));
            // Three lines, at a quarter, half and three quarters of the width.
            for (int i = 1; i < 4; ++i)
                p.drawLine(QPointF(r.left() + r.width() * i / 4, r.top()), QPointF(r.left() + r.width() * i / 4, r.bottom()));
        }
        p.setPen(pen(c.color2, 1));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        if (g.getStyleProp(QStringLiteral("decoration2"), true).toBool(true))
            p.fillRect(QRectF(r.right() - 10, r.bottom() - 10, 10, 10), c.color3);
        break;
    }
    }
    // Undoes the pen, brush and antialiasing set above, whichever case ran.
    p.restore();
}

} // namespace velmora::decoration
