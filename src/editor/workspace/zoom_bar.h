#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace velmora {

class CanvasZoom;

// The footer's zoom controls: "−" and "+" in steps of ten points about the
// page centre, a slider over the allowed range and the zoom in percent.
class ZoomBar : public QWidget
{
    Q_OBJECT
public:
    ZoomBar(CanvasZoom &zoom, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QString percentText() const;

private:
    void showPercent(double percent);

    CanvasZoom &m_zoom;
    QToolButton *m_out;
    QSlider *m_slider;
    QToolButton *m_in;
    QLabel *m_percent;
};

} // namespace velmora
