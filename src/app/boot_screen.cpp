/*
 * Paints the animated boot screen. One looping animation supplies a phase from 0 to 1, each change
 * of it schedules a repaint, and paintEvent() derives the ring angles and the number of dots from
 * that phase alone. The animation is started and stopped by the show and hide events, so a hidden
 * boot screen causes no repaints.
 */
#include "app/boot_screen.h"

#include "app/boot_language.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velmora {

namespace {
constexpr int SPIN_PERIOD_MS = 1600;
}

BootScreen::BootScreen(const QString &language, QWidget *parent) :
    QWidget(parent),
    m_text(bootLoadingText(language)),
    m_spin(new QVariantAnimation(this))
{
    // An unsupported language has no text; without this fallback the label would consist of dots
    // only.
    if (m_text.isEmpty())
        m_text = bootLoadingText(QStringLiteral("zh-CN"));
    // Qt no longer clears the background, so paintEvent() must go on filling the whole rectangle
    // or old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(SPIN_PERIOD_MS);
    // A count of -1 repeats until stop() is called.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BootScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void BootScreen::hideEvent(QHideEvent *event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

void BootScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x1a, 0x1a, 0x1a));

    const double phase = m_spin->currentValue().toDouble();
    const QPointF centre(width() / 2.0, height() / 2.0 - 20);
    const auto ring = [&](double radius, const QColor &colour, double turns) {
        QPen pen(colour, 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
        // drawArc() counts in sixteenths of a degree, with positive angles running
        // counter-clockwise. At phase 0.25 and one turn this is 0.25 * 360 * 16 = 1440, or 90
        // degrees.
        const int start = int(phase * turns * 360 * 16);
        p.drawArc(box, start, 270 * 16);
    };
    ring(46, QColor(0x40, 0x9e, 0xff), 1.0);
    ring(34, QColor(0x67, 0xc2, 0x3a), -1.5);

    QFont initials = font();
    initials.setPixelSize(22);
    initials.setBold(true);
    p.setFont(initials);
    p.setPen(QColor(0xe5, 0xea, 0xf3));
    p.drawText(QRectF(centre.x() - 30, centre.y() - 20, 60, 40), Qt::AlignCenter, QStringLiteral("XQ"));

    // Three dots that appear one after another.
    const int dots = int(phase * 4) % 4;
    QFont label = font();
    label.setPixelSize(15);
    p.setFont(label);
    p.setPen(QColor(0xa8, 0xab, 0xb2));
    // At phase 0.6 there are int(2.4) = 2 dots and one space. The modulo above turns the 4 reached
    // at phase 1.0 into 0, so 3 - dots cannot become negative.
    const QString text = m_text + QString(dots, QLatin1Char('.')) + QString(3 - dots, QLatin1Char(' '));
    p.drawText(QRectF(0, centre.y() + 64, width(), 30), Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace velmora
