/*
 * Draws a percentage as a ring with the number in its centre and a caption below. The setters
 * store their value and call update(), so painting happens later in paintEvent(), which computes
 * the layout from the current size and font.
 */
#include "console/percent_gauge.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

PercentGauge::PercentGauge(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(120, 130);
}

void PercentGauge::setValue(int percent)
{
    m_value = std::clamp(percent, 0, 100);
    update();
}

void PercentGauge::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void PercentGauge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PercentGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int captionHeight = metrics.height() + 6;
    // Space for the caption is taken off first, then 6 pixels of margin per side.
    const qreal side = std::min<qreal>(width(), height() - captionHeight) - 12;
    const QRectF ring((width() - side) / 2, 6, side, side);
    const qreal thickness = std::max<qreal>(6, side / 12);

    QColor track = palette().color(QPalette::Mid);
    track.setAlpha(90);
    p.setPen(QPen(track, thickness, Qt::SolidLine, Qt::FlatCap));
    // The pen is centred on its path, so the arc is inset by half the thickness to stay inside the
    // ring's square.
    p.drawArc(ring.adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2), 0, 360 * 16);
    p.setPen(QPen(m_color, thickness, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree: 90 * 16 starts at twelve o'clock and a negative
    // span runs clockwise. At 25 percent the span is -1440, a quarter turn.
    p.drawArc(ring.adjusted(thickness / 2, thickness / 2, -thickness / 2, -thickness / 2), 90 * 16,
              -int(m_value * 360 * 16 / 100));

    QFont big = font();
    big.setPixelSize(std::max(12, int(side / 5)));
    big.setBold(true);
    p.setFont(big);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(ring, Qt::AlignCenter, QString::number(m_value) + QLatin1Char('%'));

    p.setFont(font());
    p.setPen(palette().color(QPalette::PlaceholderText));
    const QRect captionRect(0, height() - captionHeight, width(), captionHeight);
    p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(m_caption, Qt::ElideRight, width()));
}

} // namespace velmora
