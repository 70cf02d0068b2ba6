/*
 * Draws one ruler and turns input on it into signals; it creates no guide itself. Positions are
 * converted through the canvas on demand, so painting, the tooltip and the keys all use its
 * current zoom and placement. The indicator is the shared state: pointer, press and arrow keys set
 * it, painting shows it, and Enter sends it out as the place for a guide. A left drag is reported
 * as start, move and end signals in global coordinates.
 */
#include "editor/workspace/canvas_ruler.h"

#include "core/i18n/message_catalog.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "editor/workspace/ruler_ticks.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

int tickLength(RulerTick::Kind kind)
{
    switch (kind) {
    case RulerTick::Kind::Major:
        return 14;
    case RulerTick::Kind::Minor:
        return 8;
    case RulerTick::Kind::Micro:
        return 4;
    }
    // Reached only by a value outside the enumerators above.
    return 4;
}

} // namespace

CanvasRuler::CanvasRuler(Qt::Orientation orientation, CanvasWidget &canvas, QWidget *parent) :
    QWidget(parent),
    m_orientation(orientation),
    m_canvas(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("horizontalRuler") : QStringLiteral("verticalRuler"));
    setFocusPolicy(Qt::StrongFocus); // Tab goes from one ruler to the other
    setProperty(KeyboardService::OWN_KEYS_PROPERTY, true); // its arrows move the indicator, not the selection
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(THICKNESS);
    else
        setFixedWidth(THICKNESS);
    setCursor(orientation == Qt::Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// A vertical line is defined by a single x, which is what the horizontal ruler measures, so the
// indicator can serve directly as the line's position.
QString CanvasRuler::guideDirection() const
{
    return m_orientation == Qt::Horizontal ? QStringLiteral("vertical") : QStringLiteral("horizontal");
}

// An unchanged value returns early and saves a repaint, as pointer moves arrive often. Nothing is
// clamped here, so a position beside the page is kept as it is.
void CanvasRuler::setIndicator(std::optional<double> pagePosition)
{
    if (pagePosition == m_indicator)
        return;
    m_indicator = pagePosition;
    update();
}

int CanvasRuler::along(QPoint point) const
{
    return m_orientation == Qt::Horizontal ? point.x() : point.y();
}

// Goes from ruler pixel to global, to canvas, to page. Global coordinates are the common ground
// between the two widgets, whose offset changes with scrolling. The other axis is passed as 0 and
// its result dropped.
double CanvasRuler::pageAt(int pixel) const
{
    const QPoint here = m_orientation == Qt::Horizontal ? QPoint(pixel, 0) : QPoint(0, pixel);
    const QPointF page = m_canvas.widgetToPage(m_canvas.mapFromGlobal(mapToGlobal(here)));
    return m_orientation == Qt::Horizontal ? page.x() : page.y();
}

// The position is used for both axes and along() picks the one that counts. toPoint() rounds, so
// the result is a whole pixel although the type is double.
double CanvasRuler::pixelAt(double pagePosition) const
{
    const QPointF widget = m_canvas.pageToWidget(QRectF(pagePosition, pagePosition, 0, 0)).topLeft();
    return along(mapFromGlobal(m_canvas.mapToGlobal(widget.toPoint())));
}

// The canvas gives the page's size in pixels: 800 pixels at zoom 2 are 400 page units. A zoom of
// zero or less counts as 1, which avoids dividing by zero.
double CanvasRuler::pageLength() const
{
    const QRectF page = m_canvas.pageRectInWidget();
    const double zoom = m_canvas.zoom() > 0 ? m_canvas.zoom() : 1;
    return (m_orientation == Qt::Horizontal ? page.width() : page.height()) / zoom;
}

void CanvasRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Window).darker(104));
    painter.setPen(colours.color(QPalette::Mid));
    if (m_orientation == Qt::Horizontal)
        painter.drawLine(0, height() - 1, width(), height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height());

    const int extent = m_orientation == Qt::Horizontal ? width() : height();
    const double origin = pixelAt(0);
    const double scale = m_canvas.zoom() > 0 ? m_canvas.zoom() : 1;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(colours.color(QPalette::WindowText));
    // Ticks are requested just for the visible stretch. Each is placed from the one origin: with
    // origin 40 and scale 2, position 100 lands on pixel 240. Calling pixelAt() per tick would
    // repeat the whole mapping.
    for (const RulerTick &tick : ruler_ticks::ticks(scale, pageAt(0), pageAt(extent))) {
        const int at = int(std::lround(origin + tick.position * scale));
        const int length = tickLength(tick.kind);
        if (m_orientation == Qt::Horizontal) {
            // Ticks grow from the edge facing the page: a major one runs from 16 to 30.
            painter.drawLine(at, THICKNESS - length, at, THICKNESS);
            if (!tick.label.isEmpty())
                painter.drawText(at + 2, 10, tick.label);
        } else {
            painter.drawLine(THICKNESS - length, at, THICKNESS, at);
            if (!tick.label.isEmpty()) {
                // The rotation must be undone after each label, or the following ticks would be
                // drawn turned as well.
                painter.save();
                painter.translate(10, at + 2);
                painter.rotate(90);
                painter.drawText(0, 0, tick.label);
                painter.restore();
            }
        }
    }
    if (m_indicator) {
        const int at = int(std::lround(pixelAt(*m_indicator)));
        painter.setPen(QPen(QColor(0xd0, 0x30, 0x50), 1));
        if (m_orientation == Qt::Horizontal)
            painter.drawLine(at, 0, at, THICKNESS);
        else
            painter.drawLine(0, at, THICKNESS, at);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1));
        // A one-pixel outline extends past the rectangle's right and bottom edges, so it is shrunk
        // by one to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Limits the visible range to the page. If a page of 800 is scrolled so that 900 to 1000 is in
// view, start is 900 and end 800; the final max() turns that into 900 to 900 instead of a reversed
// range.
QString CanvasRuler::viewportText() const
{
    const int extent = m_orientation == Qt::Horizontal ? width() : height();
    const double start = std::max(0.0, pageAt(0));
    const double end = std::min(pageLength(), pageAt(extent));
    return MessageCatalog::instance().translate(
        QStringLiteral("ruler.viewportRange"),
        {{QStringLiteral("start"), QString::number(std::lround(start))},
         {QStringLiteral("end"), QString::number(std::lround(std::max(start, end)))}});
}

bool CanvasRuler::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), viewportText(), this);
        return true;
    }
    // QWidget::event() dispatches to the paint, mouse and key handlers, so skipping it would
    // silence them.
    return QWidget::event(event);
}

// Qt keeps sending the moves and the release to the pressed widget even when the pointer is over
// the canvas, which is why the signals carry global positions.
void CanvasRuler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    setIndicator(pageAt(along(event->position().toPoint())));
    emit guideDragStarted(event->globalPosition().toPoint());
}

void CanvasRuler::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with another button held also arrive here, and the flag filters them out.
    if (m_dragging)
        emit guideDragged(event->globalPosition().toPoint());
}

void CanvasRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    emit guideDragEnded(event->globalPosition().toPoint());
}

// Starts from 0 when no indicator is set and keeps the result within the page.
void CanvasRuler::keyPressEvent(QKeyEvent *event)
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    const double position = m_indicator.value_or(0);
    const auto moveTo = [this](double to) { setIndicator(std::clamp(to, 0.0, pageLength())); };
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Accepts just the arrow that fits the axis. On the vertical ruler Up gives false == false
        // and moves, while Left gives true == false and falls through to the base class.
        if ((event->key() == Qt::Key_Left) == horizontal)
            return moveTo(position - step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if ((event->key() == Qt::Key_Right) == horizontal)
            return moveTo(position + step);
        break;
    case Qt::Key_Home:
        return moveTo(0);
    case Qt::Key_End:
        return moveTo(pageLength());
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_indicator)
            emit guideRequested(*m_indicator);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CanvasRuler::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    connect(menu.addAction(msg(QStringLiteral("ruler.clearAllGuides"))), &QAction::triggered, this,
            &CanvasRuler::clearGuidesRequested);
    connect(menu.addAction(msg(QStringLiteral("ruler.hideRulers"))), &QAction::triggered, this,
            &CanvasRuler::hideRequested);
    // exec() blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace velmora
