/*
 * Changes the canvas zoom and moves the scroll bars so that a chosen page point keeps its place on
 * screen. Wheel steps, fitting and restoring a page's zoom all end in zoomTo, which clamps the
 * target, applies it, records it for the current page and emits zoomChanged. The canvas alone
 * holds the live zoom, as a factor; percentages here are that factor times 100.
 */
#include "editor/workspace/canvas_zoom.h"

#include "core/page/base_page.h"
#include "editor/canvas/canvas_widget.h"
#include "stores/page_store.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmora {

CanvasZoom::CanvasZoom(QScrollArea &scroll, CanvasWidget &canvas, PageStore &pages) :
    QObject(&scroll),
    m_scroll(scroll),
    m_canvas(canvas),
    m_pages(pages)
{
    // Wheel events are delivered to the viewport, not to the scroll area object, so the filter
    // sits there.
    m_scroll.viewport()->installEventFilter(this);
}

double CanvasZoom::percent() const
{
    return m_canvas.zoom() * 100;
}

double CanvasZoom::minimum() const
{
    return m_pages.scaleMin();
}

double CanvasZoom::maximum() const
{
    return m_pages.scaleMax();
}

QPointF CanvasZoom::visibleCentre() const
{
    const QPoint centre = m_scroll.viewport()->rect().center();
    return m_canvas.widgetToPage(m_canvas.mapFrom(m_scroll.viewport(), centre));
}

void CanvasZoom::zoomTo(double target, std::optional<QPointF> anchor)
{
    // NaN would pass through std::clamp, since its comparisons all fail, so non-finite targets are
    // dropped first.
    if (!std::isfinite(target))
        return;
    const double clamped = std::clamp(target, minimum(), maximum());
    const QPointF pagePoint = anchor.value_or(visibleCentre());
    // Must be measured before setZoom; afterwards the point's old place on screen is lost.
    const QPointF onScreen = m_canvas.mapTo(m_scroll.viewport(),
                                            m_canvas.pageToWidget(QRectF(pagePoint, QSizeF())).topLeft().toPoint());
    m_canvas.setZoom(clamped / 100);
    m_canvas.adjustSize();
    const QPointF inCanvas = m_canvas.pageToWidget(QRectF(pagePoint, QSizeF())).topLeft();
    // A bar's value is canvas position minus screen position: a point shown at x 300 that now lies
    // at canvas x 800 needs 500. setValue cuts off at the bar's range, so the canvas is resized
    // first.
    m_scroll.horizontalScrollBar()->setValue(int(std::lround(inCanvas.x() - onScreen.x())));
    m_scroll.verticalScrollBar()->setValue(int(std::lround(inCanvas.y() - onScreen.y())));
    if (const QString id = m_pages.currentPageId(); !id.isEmpty())
        m_percentByPage.insert(id, percent());
    emit zoomChanged(percent());
}

void CanvasZoom::stepBy(double delta, std::optional<QPointF> anchor)
{
    const double from = percent();
    double to = from + delta;
    // 95 plus 10 would give 105 and becomes 100; from exactly 100 neither test holds, so the step
    // reaches 110.
    if ((from < 100 && to > 100) || (from > 100 && to < 100))
        to = 100;
    zoomTo(to, anchor);
}

double CanvasZoom::fitPercent(QSizeF area, QSizeF content, double minimumPercent, bool mayEnlarge)
{
    if (content.width() <= 0 || content.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return 100;
    // The tighter side decides: area 1000 x 800 and content 2000 x 1000 give min(0.5, 0.8) = 0.5,
    // times 0.9 is 45.
    double factor = std::min(area.width() / content.width(), area.height() / content.height());
    if (!mayEnlarge)
        factor = std::min(factor, 1.0);
    return std::round(std::max(minimumPercent / 100, factor * FIT_MARGIN) * 100);
}

void CanvasZoom::fitToWindow()
{
    BasePage *page = m_pages.currentPage();
    if (!page)
        return;
    // Padding counts on both sides; a viewport smaller than that gives a negative area, which
    // fitPercent answers with 100.
    const double padding = 2.0 * CanvasWidget::PADDING;
    const QSizeF area = QSizeF(m_scroll.viewport()->size()) - QSizeF(padding, padding);
    showFitted(QRectF(0, 0, page->width(), page->height()),
               fitPercent(area, QSizeF(page->width(), page->height()), minimum(), false));
}

void CanvasZoom::fitToContent()
{
    BasePage *page = m_pages.currentPage();
    if (!page)
        return;
    QRectF bounds;
    for (const GraphicPtr &graphic : page->graphics())
        bounds = bounds.united(graphic->getBounds());
    // Also true when the graphics together have no width or no height, such as one flat line.
    if (bounds.isEmpty())
        return fitToWindow();
    bounds.adjust(-CONTENT_MARGIN / 2, -CONTENT_MARGIN / 2, CONTENT_MARGIN / 2, CONTENT_MARGIN / 2);
    showFitted(bounds, fitPercent(QSizeF(m_scroll.viewport()->size()), bounds.size(), minimum(), true));
}

void CanvasZoom::showFitted(const QRectF &pageRect, double percent)
{
    zoomTo(percent, pageRect.center());
    const QSize viewport = m_scroll.viewport()->size();
    const QRectF shown = m_canvas.pageToWidget(pageRect);
    // zoomTo leaves the centre where it was on screen, perhaps out of view; margins of half the
    // viewport make ensureVisible bring it to the middle.
    m_scroll.ensureVisible(int(shown.center().x()), int(shown.center().y()), viewport.width() / 2,
                           viewport.height() / 2);
}

void CanvasZoom::showCurrentPage()
{
    const auto kept = m_percentByPage.constFind(m_pages.currentPageId());
    if (kept != m_percentByPage.constEnd())
        zoomTo(*kept);
    else
        emit zoomChanged(percent());
}

bool CanvasZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scroll.viewport() || event->type() != QEvent::Wheel)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!(wheel->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false; // the wheel scrolls
    const int notches = wheel->angleDelta().y() / 120;
    // Consumed all the same, so the view does not scroll while the modifier is held.
    if (notches == 0)
        return true;
    const QPointF pointer = m_canvas.widgetToPage(m_canvas.mapFrom(m_scroll.viewport(), wheel->position()));
    stepBy(notches * WHEEL_STEP, pointer);
    return true;
}

} // namespace velmora
