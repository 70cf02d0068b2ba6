#pragma once

#include "editor/canvas/canvas_renderer.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace velmora {

// The painted part of the preview canvas: the page picture at the fitted
// zoom (one per axis in "stretch") and pan over the page's background
// colour, with the outgoing page of a transition drawn over it. It repaints
// only when asked. Pointer input becomes page clicks, drags that pan and
// Ctrl+wheel zoom requests; panning and zooming only while enabled.
class PreviewSurface : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewSurface(QWidget *parent = nullptr);

    CanvasRenderer &renderer() { return m_renderer; }
    void setPageSize(const QSizeF &size);
    void setBackgroundColor(const QString &color);
    // zoomX == zoomY except in "stretch"; `bitmap` is the scrollable extent.
    void setView(double zoomX, double zoomY, const QPointF &pan, const QSize &bitmap);
    double zoomX() const { return m_zoomX; }
    double zoomY() const { return m_zoomY; }
    QPointF pan() const { return m_pan; }
    QPointF scroll() const { return m_scroll; }
    void setInteractive(bool panAndZoom) { m_interactive = panAndZoom; }

    // Full or partial (page rectangle) repaint at the next paint.
    void requestDraw(std::optional<QRectF> dirtyPageRect = {});
    // The outgoing page of a transition, drawn over the current one; a null picture ends it.
    void setOutgoing(const QImage &picture, double opacity = 1, double offsetX = 0);
    // What is on screen now, for the outgoing picture and the preview image.
    QImage grabPicture();

    QPointF widgetToPage(const QPointF &point) const;
    QRectF pageToWidget(const QRectF &rect) const;

signals:
    void pageClicked(const QPointF &pagePoint);
    void pageDoubleClicked(const QPointF &pagePoint);
    // The pointer moved without a button, or left the surface (no point).
    void pageHovered(std::optional<QPointF> pagePoint);
    void wheelZoom(double factor);
    void panned();
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF pageRectInWidget() const;
    void applyDeviceScale();
    void clampScroll();

    CanvasRenderer m_renderer;
    QColor m_background = Qt::white;
    double m_zoomX = 1;
    double m_zoomY = 1;
    QPointF m_pan;
    QSize m_bitmap;
    QPointF m_scroll; // how far an overflowing bitmap is scrolled
    bool m_interactive = false;
    QImage m_outgoing;
    double m_outgoingOpacity = 1;
    double m_outgoingOffset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_panAtPress;
};

} // namespace velmora
