/*
 * Paints a fixed ring with a quarter arc turning on it, and a caption below when there is one. An
 * endless animation supplies the angle and asks for a repaint at each change; the show and hide
 * events start and stop it, so a hidden indicator costs no repaints.
 */
#include "packages/shared/loading_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velmora {

namespace {
constexpr int RING = 32;
constexpr int SPIN_PERIOD_MS = 1000;
} // namespace

LoadingIndicator::LoadingIndicator(QWidget *parent) : QWidget(parent), m_spin(new QVariantAnimation(this))
{
    m_spin->setStartValue(0);
    // 360 looks the same as 0, so the endless loop has no visible jump.
    m_spin->setEndValue(360);
    m_spin->setDuration(SPIN_PERIOD_MS);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void LoadingIndicator::setText(const QString &text)
{
    m_text = text;
    // The caption changes sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

bool LoadingIndicator::isSpinning() const
{
    return m_spin->state() == QAbstractAnimation::Running;
}

QSize LoadingIndicator::sizeHint() const
{
    const int textWidth = m_text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_text);
    return {std::max(RING + 16, textWidth + 16), RING + 16 + (m_text.isEmpty() ? 0 : fontMetrics().height() + 8)};
}

void LoadingIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void LoadingIndicator::hideEvent(QHideEvent *event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int textHeight = m_text.isEmpty() ? 0 : fontMetrics().height() + 8;
    // Centres ring and caption as one block; textHeight includes the gap of 8.
    const QRectF ring((width() - RING) / 2.0, (height() - RING - textHeight) / 2.0, RING, RING);
    QPen track(palette().color(QPalette::Mid), 3);
    p.setPen(track);
    p.drawEllipse(ring);
    QPen arc(palette().color(QPalette::Highlight), 3);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes the
    // arc turn clockwise, and 90 * 16 is a quarter circle.
    p.drawArc(ring, -m_spin->currentValue().toInt() * 16, 90 * 16);
    if (!m_text.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(0, ring.bottom() + 8, width(), fontMetrics().height()), Qt::AlignHCenter, m_text);
    }
}

} // namespace velmora
