#pragma once

#include <QSize>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace velmora {

// A simulated screen of the preview; "custom" is the page's own size.
struct PreviewDevice
{
    QString id;
    QSize size; // empty for "custom"
};

// The preview's control bar: the simulated device, the fit-mode badge, a zoom
// slider within the scale limits and "Reset".
class PreviewControlBar : public QWidget
{
    Q_OBJECT
public:
    static const QList<PreviewDevice> &devices();
    static QString fitModeLabel(const QString &mode);

    explicit PreviewControlBar(QWidget *parent = nullptr);

    // The badge shows "auto → <resolved>" in "auto"; the slider is off in "stretch".
    void showFit(const QString &mode, const QString &resolvedMode, double zoomPercent);
    QString badgeText() const;

signals:
    void deviceChosen(const QString &deviceId);
    void zoomRequested(double percent);
    void resetRequested();

private:
    QComboBox *m_devices;
    QLabel *m_badge;
    QSlider *m_zoom;
    QLabel *m_zoomText;
};

} // namespace velmora
