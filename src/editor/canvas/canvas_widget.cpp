/*
 * Shows the page picture on screen and lays hover, selection, grid and value badges over it.
 * Content changes go to the renderer as draw requests and are carried out inside the next
 * paintEvent(), while overlay changes call update() alone and reuse the finished picture. Two
 * single-shot timers hold back work: one gathers bursts of page changes, the other redraws at the
 * final scale once zooming has stopped. Page coordinates become widget coordinates by multiplying
 * with the zoom and adding PADDING.
 */
#include "editor/canvas/canvas_widget.h"

#include "core/draw/paint_context.h"
#include "core/graphics/runtime_overlay.h"
#include "editor/canvas/background_image_loader.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace velmora {
namespace {

const QColor HOVER_COLOR(0x18, 0x90, 0xff);
const QColor SELECTION_FILL(59, 130, 246, 20);
const QColor SELECTION_STROKE(59, 130, 246, 230);
const QColor WORKSPACE_COLOR(0xE5, 0xE8, 0xEC);

// The box of a graphic as drawn, rotated about its centre.
QPolygonF rotatedBox(const BaseGraphic &g)
{
    const QPointF pos = g.getPosition();
    const QSizeF size = g.getSize();
    const QRectF box(pos, size);
    // QTransform applies the last call first: the centre moves to the origin, the box turns there,
    // and then it moves back.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.rotate(g.getRotation());
    t.translate(-box.center().x(), -box.center().y());
    return t.map(QPolygonF(box));
}

} // namespace

CanvasWidget::CanvasWidget(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the widget before painting, so paintEvent() has to fill the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each start() restarts the wait, so a burst of changes ends in one draw after the last of
    // them.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(CHANGE_DEBOUNCE_MS);
    connect(&m_changeTimer, &QTimer::timeout, this, &CanvasWidget::applyPageChange);
    m_sharpenTimer.setSingleShot(true);
    m_sharpenTimer.setInterval(SHARPEN_DELAY_MS);
    connect(&m_sharpenTimer, &QTimer::timeout, this, [this] {
        applyDeviceScale();
        requestDraw();
    });
    applyDeviceScale();
}

void CanvasWidget::setGraphicsSource(CanvasRenderer::GraphicsSource source)
{
    m_renderer.setGraphicsSource(std::move(source));
    requestDraw();
}

void CanvasWidget::setPageSize(const QSizeF &size)
{
    // The renderer comes first, because sizeHint(), which updateGeometry() makes the layout ask
    // for again, reads the page size from it.
    m_renderer.setPageSize(size);
    updateGeometry();
    requestDraw();
}

void CanvasWidget::setBackgroundColor(const QString &color)
{
    m_renderer.setBackgroundColor(color);
    requestDraw();
}

void CanvasWidget::setBackgroundImageLoader(BackgroundImageLoader *loader)
{
    m_background = loader;
    m_renderer.setBackgroundImageLoader(loader);
    if (loader)
        loader->onLoaded = [this] { requestDraw(); };
    requestDraw();
}

void CanvasWidget::setBackgroundImagePath(const QString &path)
{
    // Without a loader the path is not remembered, so the loader has to be set before the path.
    if (m_background)
        m_background->setPath(path);
    requestDraw();
}

void CanvasWidget::setZoom(double zoom)
{
    // NaN, infinity and values of zero or less leave the zoom as it is. Other values are limited,
    // so 10 becomes 8.
    if (!std::isfinite(zoom) || zoom <= 0)
        return;
    m_zoom = std::clamp(zoom, 0.05, 8.0);
    updateGeometry();
    // Before the first draw there is no picture to stretch, so the scale is applied at once.
    if (m_renderer.image().isNull()) {
        applyDeviceScale();
        requestDraw();
        return;
    }
    // While the zoom moves the picture is shown stretched; it is drawn anew at
    // the final scale once the zoom rests, not at every wheel notch.
    m_sharpenTimer.start();
    update();
}

void CanvasWidget::applyDeviceScale()
{
    // Zoom 1.5 on a display with ratio 2 gives 3 image pixels per page pixel, so a 1920 wide page
    // is drawn 5760 pixels wide.
    m_renderer.setDeviceScale(m_zoom * devicePixelRatioF());
}

QRectF CanvasWidget::pageRectInWidget() const
{
    const QSizeF page = m_renderer.pageSize();
    return QRectF(PADDING, PADDING, page.width() * m_zoom, page.height() * m_zoom);
}

QPointF CanvasWidget::widgetToPage(const QPointF &point) const
{
    // The inverse of pageToWidget(): at zoom 1.5 a point 150 pixels right of the padding is page x
    // 100.
    return (point - QPointF(PADDING, PADDING)) / m_zoom;
}

QRectF CanvasWidget::pageToWidget(const QRectF &rect) const
{
    return QRectF(PADDING + rect.x() * m_zoom, PADDING + rect.y() * m_zoom, rect.width() * m_zoom,
                  rect.height() * m_zoom);
}

void CanvasWidget::setVisiblePageRect(std::optional<QRectF> rect)
{
    m_renderer.setViewport(rect);
    requestDraw();
}

void CanvasWidget::setHoveredGraphic(const QString &id)
{
    if (id == m_hovered)
        return;
    // The old id is kept so that both outlines are repainted, one to vanish and one to appear. An
    // empty id finds no graphic and is skipped.
    const QString before = std::exchange(m_hovered, id);
    for (const QString &changed : {before, id})
        if (const GraphicPtr g = findGraphic(changed))
            update(pageToWidget(CanvasRenderer::dirtyRectFor(*g)).toAlignedRect());
}

void CanvasWidget::setSelection(const QStringList &ids)
{
    if (ids == m_selection)
        return;
    m_selection = ids;
    if (m_canvasSelection)
        update();
}

void CanvasWidget::setCanvasSelectionDrawing(bool on)
{
    m_canvasSelection = on;
    update();
}

void CanvasWidget::setGrid(bool visible, double size)
{
    m_gridVisible = visible;
    m_gridSize = size > 0 ? size : 10;
    update();
}

void CanvasWidget::setValueOverlay(bool visible, BadgeSource source)
{
    m_badgesVisible = visible;
    // An empty source keeps the earlier one, so the badges can be switched on and off without
    // passing it again.
    if (source)
        m_badges = std::move(source);
    update();
}

void CanvasWidget::setManipulating(bool manipulating)
{
    m_renderer.setManipulationState(manipulating);
    // A change still waiting when the gesture ends gets a fresh full delay.
    if (!manipulating && m_changeTimer.isActive())
        m_changeTimer.start();
}

void CanvasWidget::requestDraw(bool partial, std::optional<QRectF> dirtyPageRect)
{
    // The returned flag is not needed: update() must be called for every request, even when a draw
    // is already pending, so that Qt's paint region covers each changed area.
    m_renderer.drawCanvas(partial, dirtyPageRect);
    // Qt folds update regions into one paint; the renderer folds the requests.
    if (partial && dirtyPageRect)
        update(pageToWidget(*dirtyPageRect).toAlignedRect().adjusted(-2, -2, 2, 2));
    else
        update();
}

void CanvasWidget::pageChanged()
{
    // Done in preview mode as well, where no draw is scheduled, so that the next use of the
    // graphics fetches the current list.
    m_renderer.invalidateGraphics();
    if (m_previewMode)
        return;
    m_changeTimer.start();
}

void CanvasWidget::flushPageChange()
{
    // Brings a waiting change forward and does nothing when none is waiting.
    if (m_changeTimer.isActive())
        applyPageChange();
}

void CanvasWidget::applyPageChange()
{
    // Needed when flushPageChange() calls this early; otherwise the timer would fire later for the
    // same change.
    m_changeTimer.stop();
    if (m_renderer.manipulating() || m_previewMode)
        return;
    requestDraw();
}

QSize CanvasWidget::sizeHint() const
{
    const QRectF page = pageRectInWidget();
    // The page's right and bottom edges already include the leading padding, so only the trailing
    // one is added.
    return QSize(int(std::ceil(page.right())) + PADDING, int(std::ceil(page.bottom())) + PADDING);
}

GraphicPtr CanvasWidget::findGraphic(const QString &id)
{
    return id.isEmpty() ? nullptr : m_renderer.sortedGraphic(id);
}

void CanvasWidget::paintEvent(QPaintEvent *event)
{
    // Catches a changed device pixel ratio, for example after a move to another screen. While the
    // sharpen timer runs the mismatch is intended and the picture stays stretched. drawCanvas() is
    // used instead of requestDraw(), whose update() would schedule another paint from within this
    // one.
    if (!m_sharpenTimer.isActive() && !qFuzzyCompare(m_renderer.deviceScale(), m_zoom * devicePixelRatioF())) {
        applyDeviceScale();
        m_renderer.drawCanvas();
    }
    // Drawn before the widget's painter starts, so the picture shown below is already current.
    if (m_renderer.hasPendingDraw())
        m_renderer.flush();
    QPainter painter(this);
    painter.fillRect(event->rect(), WORKSPACE_COLOR);
    const QRectF page = pageRectInWidget();
    painter.fillRect(page.translated(2, 3), QColor(0, 0, 0, 30));
    // The picture has zoom × device-pixel-ratio pixels per page pixel, so it
    // maps one to one onto the device inside the page rectangle.
    painter.drawImage(page, m_renderer.image());
    // Keeps outlines and grid inside the page. The clip is lifted again for the badges, which may
    // reach past its edge.
    painter.setClipRect(page);
    paintOverlays(painter);
    if (m_gridVisible)
        paintGrid(painter, event->region());
    painter.setClipping(false);
    if (m_badgesVisible)
        paintBadges(painter);
}

void CanvasWidget::paintOverlays(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translated before scaling, so the padding stays in widget pixels and does not grow with the
    // zoom.
    painter.translate(PADDING, PADDING);
    painter.scale(m_zoom, m_zoom);
    if (const GraphicPtr hovered = findGraphic(m_hovered)) {
        QPen pen(HOVER_COLOR, 2, Qt::CustomDashLine);
        pen.setDashPattern({2.5, 2.5}); // 5-5 in pixels of a 2-pixel pen
        // A cosmetic pen stays 2 pixels wide at any zoom, although the painter is scaled.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(rotatedBox(*hovered));
    }
    if (m_canvasSelection) {
        QPen pen(SELECTION_STROKE, 2);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(SELECTION_FILL);
        std::vector<GraphicPtr> selected;
        for (const QString &id : m_selection)
            if (const GraphicPtr g = findGraphic(id))
                selected.push_back(g);
        // One graphic gets its rotated outline; several share one upright rectangle around all
        // their bounds.
        if (selected.size() == 1) {
            painter.drawPolygon(rotatedBox(*selected.front()));
        } else if (selected.size() > 1) {
            QRectF united;
            for (const GraphicPtr &g : selected)
                united = united.isNull() ? g->getBounds() : united.united(g->getBounds());
            painter.drawRect(united);
        }
    }
    painter.restore();
}

void CanvasWidget::paintGrid(QPainter &painter, const QRegion &exposed)
{
    const QRectF page = pageRectInWidget();
    const double step = m_gridSize * m_zoom;
    if (step < 4)
        return; // too dense to help
    // Only the lines through the repainted rectangles, in one call: a pointer
    // step repaints a few small areas, not the whole grid.
    QVector<QLineF> lines;
    for (const QRect &exposedRect : exposed) {
        const QRectF area = page.intersected(QRectF(exposedRect));
        if (area.isEmpty())
            continue;
        // Finds the first grid line inside the area, counted from the page edge. If the area
        // starts 47 pixels in and the step is 20, ceil(2.35) is 3 and the first line lies at 60,
        // so lines stay aligned across separately repainted areas.
        for (double x = page.left() + std::ceil((area.left() - page.left()) / step) * step; x <= area.right();
             x += step)
            lines.append(QLineF(x, area.top(), x, area.bottom()));
        for (double y = page.top() + std::ceil((area.top() - page.top()) / step) * step; y <= area.bottom(); y += step)
            lines.append(QLineF(area.left(), y, area.right(), y));
    }
    if (lines.isEmpty())
        return;
    painter.save();
    QPen pen(QColor(0, 0, 0, 22), 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLines(lines);
    painter.restore();
}

void CanvasWidget::paintBadges(QPainter &painter)
{
    if (!m_badges)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = PaintContext::fontFromCss(QStringLiteral("11px Arial"));
    painter.setFont(font);
    for (const ValueBadge &badge : m_badges()) {
        // The painter is not scaled here: the zoom goes into the badge's rectangle, while the
        // font, the dot and the corner radius keep their pixel size.
        const QRectF r = badge.rectAt(m_zoom).translated(PADDING, PADDING);
        const QColor qualityColor(qualityIndicatorColor(badge.quality));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 24, 31, 220));
        painter.drawRoundedRect(r, 4, 4);
        painter.setBrush(qualityColor);
        painter.drawEllipse(QPointF(r.left() + 8, r.center().y()), 3, 3);
        painter.setPen(Qt::white);
        const QString text = badge.tagName + QStringLiteral(": ") + badge.valueText + QLatin1Char(' ')
                             + badge.qualitySign;
        // The 22 is the sum of the insets, 16 on the left for the dot and 6 on the right, so the
        // shortened text fits the rectangle it is drawn in.
        painter.drawText(r.adjusted(16, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width() - 22)));
    }
    painter.restore();
}

} // namespace velmora
