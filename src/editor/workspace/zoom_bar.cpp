/*
 * Ties a slider, two step buttons and a percent label to a shared CanvasZoom. The controls only
 * send requests to it, and zoomChanged brings the result back through showPercent(), so the bar
 * holds no zoom value of its own.
 */
#include "editor/workspace/zoom_bar.h"

#include "core/i18n/message_catalog.h"
#include "editor/workspace/canvas_zoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace velmora {

ZoomBar::ZoomBar(CanvasZoom &zoom, QWidget *parent) :
    QWidget(parent),
    m_zoom(zoom),
    m_out(new QToolButton(this)),
    m_slider(new QSlider(Qt::Horizontal, this)),
    m_in(new QToolButton(this)),
    m_percent(new QLabel(this))
{
    setObjectName(QStringLiteral("zoomBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    m_out->setText(QStringLiteral("−"));
    m_out->setToolTip(msg(QStringLiteral("canvasFooter.zoomOut")));
    m_in->setText(QStringLiteral("+"));
    m_in->setToolTip(msg(QStringLiteral("canvasFooter.zoomIn")));
    m_slider->setFixedWidth(140);
    m_percent->setMinimumWidth(48);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_out);
    layout->addWidget(m_slider);
    layout->addWidget(m_in);
    layout->addWidget(m_percent);

    connect(m_out, &QToolButton::clicked, this, [this] { m_zoom.stepBy(-CanvasZoom::WHEEL_STEP); });
    connect(m_in, &QToolButton::clicked, this, [this] { m_zoom.stepBy(CanvasZoom::WHEEL_STEP); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { m_zoom.zoomTo(value); });
    connect(&m_zoom, &CanvasZoom::zoomChanged, this, &ZoomBar::showPercent);
    showPercent(m_zoom.percent());
}

void ZoomBar::showPercent(double percent)
{
    // Without the blocker, setting the slider would send its whole number back through zoomTo(): a
    // zoom of 87.6 would turn into 88.
    const QSignalBlocker quiet(m_slider);
    // The range is set before the value, because a slider clamps its value to the current range.
    m_slider->setRange(int(m_zoom.minimum()), int(m_zoom.maximum()));
    m_slider->setValue(int(std::lround(percent)));
    m_percent->setText(percentText());
    // At a limit the button that would go past it is disabled.
    m_out->setEnabled(percent > m_zoom.minimum());
    m_in->setEnabled(percent < m_zoom.maximum());
}

QString ZoomBar::percentText() const
{
    // Rounded for display only: 66.7 shows as 67%.
    return QString::number(std::lround(m_zoom.percent())) + QLatin1Char('%');
}

} // namespace velmora
