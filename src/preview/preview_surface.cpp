/*
 * Paints the page picture that the renderer produces and translates pointer input into page
 * coordinates. Zoom, pan and scroll together map the page to the widget, and both painting and hit
 * testing go through that same mapping. Changes ask the renderer for a draw and schedule a
 * repaint; paintEvent then settles the scale, flushes pending drawing and copies the image. While
 * an outgoing picture is set, it is painted in place of the page.
 */
#include "preview/preview_surface.h"

#include "core/draw/color_utils.h"
#include "preview/preview_fit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmora {

PreviewSurface::PreviewSurface(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the widget first, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends moves only while a button is held and hovering would go
    // unnoticed.
    setMouseTracking(true);
    applyDeviceScale();
}

void PreviewSurface::setPageSize(const QSizeF &size)
{
    m_renderer.setPageSize(size);
    m_renderer.invalidateGraphics();
    applyDeviceScale();
    requestDraw();
}

void PreviewSurface::setBackgroundColor(const QString &color)
{
    m_renderer.setBackgroundColor(color);
    m_background = storedColorOr(color.isEmpty() ? QStringLiteral("#FFFFFF") : color, Qt::white);
    requestDraw();
}

void PreviewSurface::setView(double zoomX, double zoomY, const QPointF &pan, const QSize &bitmap)
{
    // The negated comparisons also catch NaN. A bad zoom leaves the previous view untouched, and
    // widgetToPage can divide by the zoom without a check.
    if (!(zoomX > 0) || !(zoomY > 0) || !std::isfinite(zoomX) || !std::isfinite(zoomY))
        return;
    m_zoomX = zoomX;
    m_zoomY = zoomY;
    m_pan = pan;
    m_bitmap = bitmap;
    // Needs the new bitmap size, because that sets how far the view may scroll.
    clampScroll();
    applyDeviceScale();
    requestDraw();
}

void PreviewSurface::applyDeviceScale()
{
    // The picture is drawn at the larger zoom and never beyond the bitmap cap.
    const QSizeF page = m_renderer.pageSize();
    // Zooms of 0.5 and 0.8 on a screen with pixel ratio 2 ask for 0.8 × 2 = 1.6, so a page 1920
    // wide would be drawn 3072 pixels wide unless the cap is lower. A page without a size has no
    // cap.
    const double wanted = std::max(m_zoomX, m_zoomY) * devicePixelRatioF();
    const double largest = std::max(page.width(), page.height());
    const double cap = largest > 0 ? preview::MAX_BITMAP_SIZE / largest : wanted;
    const double scale = std::min(wanted, cap);
    // An unchanged scale costs nothing, so paintEvent can call this each time and notice a move to
    // a screen with another pixel ratio.
    if (!qFuzzyCompare(scale, m_renderer.deviceScale())) {
        m_renderer.setDeviceScale(scale);
        m_renderer.drawCanvas();
    }
}

void PreviewSurface::clampScroll()
{
    // A bitmap 1500 wide in a widget 1000 wide scrolls from 0 to 500; one that fits stays at 0.
    const double maxX = std::max(0, m_bitmap.width() - width());
    const double maxY = std::max(0, m_bitmap.height() - height());
    m_scroll = {std::clamp(m_scroll.x(), 0.0, maxX), std::clamp(m_scroll.y(), 0.0, maxY)};
}

QRectF PreviewSurface::pageRectInWidget() const
{
    const QSizeF page = m_renderer.pageSize();
    return QRectF(m_pan - m_scroll, QSizeF(page.width() * m_zoomX, page.height() * m_zoomY));
}

QPointF PreviewSurface::widgetToPage(const QPointF &point) const
{
    // The inverse of pageToWidget. With pan 100, scroll 20 and zoom 2, widget x 180 gives (180 −
    // 100 + 20) / 2 = 50, and 50 maps back to 180.
    const QPointF p = point - m_pan + m_scroll;
    return {p.x() / m_zoomX, p.y() / m_zoomY};
}

QRectF PreviewSurface::pageToWidget(const QRectF &rect) const
{
    return QRectF(rect.x() * m_zoomX, rect.y() * m_zoomY, rect.width() * m_zoomX, rect.height() * m_zoomY)
        .translated(m_pan - m_scroll);
}

void PreviewSurface::requestDraw(std::optional<QRectF> dirtyPageRect)
{
    m_renderer.drawCanvas(dirtyPageRect.has_value(), dirtyPageRect);
    // A partial widget update makes sense only when the page itself is visible, not under a
    // transition picture.
    if (!dirtyPageRect || !m_outgoing.isNull()) {
        update();
        return;
    }
    const QRectF page = pageRectInWidget();
    const QRectF r(page.x() + dirtyPageRect->x() * m_zoomX, page.y() + dirtyPageRect->y() * m_zoomY,
                   dirtyPageRect->width() * m_zoomX, dirtyPageRect->height() * m_zoomY);
    // Smooth scaling can blend an edge into its neighbours, so the area grows two pixels beyond
    // the outward rounding.
    update(r.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void PreviewSurface::setOutgoing(const QImage &picture, double opacity, double offsetX)
{
    m_outgoing = picture;
    m_outgoingOpacity = std::clamp(opacity, 0.0, 1.0);
    m_outgoingOffset = offsetX;
    update();
}

QImage PreviewSurface::grabPicture()
{
    // Goes through paintEvent, so pending drawing is included. The image keeps its device pixel
    // ratio and can be drawn back at its logical size.
    return grab().toImage();
}

void PreviewSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // During a transition the outgoing page alone is shown, fading or sliding away.
    if (!m_outgoing.isNull()) {
        painter.setOpacity(m_outgoingOpacity);
        painter.drawImage(QPointF(m_outgoingOffset, 0), m_outgoing);
        // Leaving here means drawing queued during the transition is flushed by the first paint
        // after it.
        return;
    }
    // The scale comes before the flush so that the image copied below already has the right
    // resolution.
    applyDeviceScale();
    if (m_renderer.hasPendingDraw())
        m_renderer.flush();
    painter.drawImage(pageRectInWidget(), m_renderer.image());
}

void PreviewSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    m_panAtPress = m_pan;
}

void PreviewSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        emit pageHovered(widgetToPage(event->position()));
        return;
    }
    // m_dragging stays false here, so with panning disabled a release counts as a click however
    // far the pointer moved.
    if (!m_interactive)
        return;
    const QPointF delta = event->position() - m_pressAt;
    // Once a drag has begun, coming back inside the threshold does not turn it into a click again.
    if (!m_dragging && std::abs(delta.x()) <= preview::DRAG_THRESHOLD
        && std::abs(delta.y()) <= preview::DRAG_THRESHOLD)
        return;
    m_dragging = true;
    // Computed from the pan at the press and the whole distance, so rounding or dropped moves do
    // not add up.
    m_pan = m_panAtPress + delta;
    update();
    emit panned();
}

void PreviewSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A click that ended a drag is not a click.
    if (!std::exchange(m_dragging, false))
        emit pageClicked(widgetToPage(event->position()));
}

// The base class would treat this as another press. Not calling it leaves m_pressed false, so the
// second release is ignored and a double click gives one pageClicked and one pageDoubleClicked.
void PreviewSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pageDoubleClicked(widgetToPage(event->position()));
}

void PreviewSurface::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit pageHovered(std::nullopt);
}

void PreviewSurface::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (m_interactive && dy != 0)
            emit wheelZoom(dy > 0 ? preview::WHEEL_ZOOM_IN : preview::WHEEL_ZOOM_OUT);
        // Accepted even when zooming is disabled, so a parent does not scroll on Ctrl+wheel.
        event->accept();
        return;
    }
    // A page taller or wider than the window scrolls.
    const QPointF before = m_scroll;
    // A usual wheel notch of 120 scrolls 60 pixels; turning the wheel up moves towards the top.
    m_scroll -= QPointF(event->angleDelta().x(), dy) / 2;
    clampScroll();
    if (m_scroll != before)
        update();
    event->accept();
}

void PreviewSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A larger widget shortens the scroll range, so the offset is corrected before listeners hear
    // of the new size.
    clampScroll();
    emit resized();
}

} // namespace velmora
