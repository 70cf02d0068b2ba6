/*
 * Lays out the preview's control bar and passes user input on as signals. It applies nothing
 * itself: a device choice, a slider move or a reset goes out, and the owner reports the resulting
 * fit back through showFit(). That return path must not raise a new zoom request, so the slider is
 * silenced while it is updated.
 */
#include "preview/preview_control_bar.h"

#include "core/i18n/message_catalog.h"
#include "preview/preview_fit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace velmora {

const QList<PreviewDevice> &PreviewControlBar::devices()
{
    static const QList<PreviewDevice> list{{QStringLiteral("custom"), {}},
                                           {QStringLiteral("desktop"), {1920, 1080}},
                                           {QStringLiteral("tablet"), {768, 1024}},
                                           {QStringLiteral("mobile"), {375, 667}}};
    return list;
}

QString PreviewControlBar::fitModeLabel(const QString &mode)
{
    return msg(QStringLiteral("fitModes.%1.label").arg(mode));
}

PreviewControlBar::PreviewControlBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewControlBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_devices = new QComboBox(this);
    for (const PreviewDevice &device : devices()) {
        // Builds the message key from the id with its first letter raised: "tablet" looks up
        // "runtime.preview.deviceTablet". An id must not be empty, since at(0) needs a character.
        QString label = msg(QStringLiteral("runtime.preview.device") + device.id.at(0).toUpper() + device.id.mid(1));
        // The default QSize of "custom" counts as empty, so it gets no suffix, while "tablet"
        // gains " (768x1024)".
        if (!device.size.isEmpty())
            label += QStringLiteral(" (%1x%2)").arg(device.size.width()).arg(device.size.height());
        m_devices->addItem(label, device.id);
    }
    // Connected after the items are in, because adding the first one moves the index from -1 to 0
    // and would run this lambda.
    connect(m_devices, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit deviceChosen(m_devices->itemData(index).toString()); });
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("fitBadge"));
    m_zoom = new QSlider(Qt::Horizontal, this);
    m_zoom->setRange(int(preview::SCALE_MIN), int(preview::SCALE_MAX));
    m_zoom->setFixedWidth(160);
    m_zoom->setToolTip(msg(QStringLiteral("runtime.preview.zoom")));
    connect(m_zoom, &QSlider::valueChanged, this, [this](int value) { emit zoomRequested(value); });
    m_zoomText = new QLabel(this);
    auto *reset = new QPushButton(msg(QStringLiteral("runtime.preview.reset")), this);
    connect(reset, &QPushButton::clicked, this, &PreviewControlBar::resetRequested);
    layout->addWidget(m_devices);
    layout->addWidget(m_badge);
    layout->addStretch();
    layout->addWidget(m_zoom);
    layout->addWidget(m_zoomText);
    layout->addWidget(reset);
}

void PreviewControlBar::showFit(const QString &mode, const QString &resolvedMode, double zoomPercent)
{
    const QString label = fitModeLabel(resolvedMode);
    m_badge->setText(mode == QLatin1String("auto") ? QStringLiteral("auto → ") + label : label);
    // Without the blocker, setValue() would send zoomRequested with the rounded number, so showing
    // a fit of 66.7 would ask for a zoom of 67.
    const QSignalBlocker quiet(m_zoom);
    // Rounds halves up, so 66.5 becomes 67. The slider holds the value within its range, but the
    // text below does not: 12 percent puts the slider at 20 and still reads "12%".
    m_zoom->setValue(int(std::floor(zoomPercent + 0.5)));
    m_zoom->setEnabled(mode != QLatin1String("stretch"));
    m_zoomText->setText(QString::number(int(std::floor(zoomPercent + 0.5))) + QLatin1Char('%'));
}

QString PreviewControlBar::badgeText() const
{
    return m_badge->text();
}

} // namespace velmora
