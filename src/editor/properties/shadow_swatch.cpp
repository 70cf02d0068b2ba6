/*
 * Paints a filled square with a preview of a box shadow and formats the same values as CSS text.
 * The setters store their value and request a repaint. An outer shadow is painted before the
 * square, which then covers its middle; an inset one is painted over the fill and clipped to the
 * square.
 */
#include "editor/properties/shadow_swatch.h"

#include "core/draw/color_utils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr int SIDE = 40;
constexpr int MARGIN = 24;
} // namespace

ShadowSwatch::ShadowSwatch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shadowSwatch"));
    // 40 + 2 * 24 makes the widget 88 pixels wide and high; a shadow reaching further is cut off
    // at its edge.
    setFixedSize(SIDE + 2 * MARGIN, SIDE + 2 * MARGIN);
}

void ShadowSwatch::setShadow(const Shadow &shadow)
{
    m_shadow = shadow;
    update();
}

void ShadowSwatch::setInset(bool inset)
{
    m_inset = inset;
    update();
}

QString ShadowSwatch::boxShadow() const
{
    return QStringLiteral("%1%2px %3px %4px %5px %6")
        .arg(m_inset ? QStringLiteral("inset ") : QString())
        .arg(m_shadow.offsetX)
        .arg(m_shadow.offsetY)
        .arg(m_shadow.blur)
        .arg(m_shadow.spread)
        .arg(m_shadow.color);
}

void ShadowSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(MARGIN, MARGIN, SIDE, SIDE);
    const QColor shadow = storedColorOr(m_shadow.color, QColor(0, 0, 0, 51));
    const QColor fill = storedColorOr(m_shadow.background, QColor(0xcc, 0xcc, 0xcc));
    // The blur as rings fading outwards: close enough for a preview.
    const int rings = std::clamp(int(std::ceil(m_shadow.blur)), 1, MARGIN);
    // With blur 10, ten rectangles reach 10 down to 1 pixels beyond the area, each with a tenth of
    // the alpha, so the overlap is darkest near the area. Blur 0 gives one rectangle at full
    // alpha.
    const auto drawShadow = [&](const QRectF &area) {
        for (int i = rings; i >= 1; --i) {
            QColor ring = shadow;
            ring.setAlphaF(shadow.alphaF() / rings);
            const double grow = m_shadow.blur > 0 ? m_shadow.blur * i / rings : 0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(ring);
            painter.drawRect(area.adjusted(-grow, -grow, grow, grow));
        }
    };
    const QRectF cast = box.translated(m_shadow.offsetX, m_shadow.offsetY)
                            .adjusted(-m_shadow.spread, -m_shadow.spread, m_shadow.spread, m_shadow.spread);
    if (m_inset) {
        painter.fillRect(box, fill);
        painter.save();
        painter.setClipRect(box);
        // The pen is centred on the outline: blur 8 without offset or spread shows 4 pixels inside
        // the square, and the clip hides the outer half.
        painter.setPen(QPen(shadow, std::max(1.0, m_shadow.blur + m_shadow.spread)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cast);
        painter.restore();
        return;
    }
    drawShadow(cast);
    painter.fillRect(box, fill);
}

} // namespace velmora
