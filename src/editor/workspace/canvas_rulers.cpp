/*
 * Frames the scroll area with two rulers and a toggle button, and connects them to the canvas and
 * its binder. A drag that starts on a ruler is replayed on the canvas as mouse events, so the
 * binder places the guide as if the drag had happened there. m_forwarding marks such a drag from
 * its accepted start to its end. Canvas events travel the other way and keep the indicators and
 * ticks current.
 */
#include "editor/workspace/canvas_rulers.h"

#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "core/page/page_guides.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/workspace/canvas_ruler.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace velmora {

CanvasRulers::CanvasRulers(QScrollArea &scroll, CanvasWidget &canvas, CanvasInteractionBinder &binder,
                           QWidget *parent) :
    QWidget(parent),
    m_scroll(scroll),
    m_canvas(canvas),
    m_binder(binder),
    m_horizontal(new CanvasRuler(Qt::Horizontal, canvas, this)),
    m_vertical(new CanvasRuler(Qt::Vertical, canvas, this)),
    m_corner(new QToolButton(this))
{
    m_corner->setObjectName(QStringLiteral("referenceLinesToggle"));
    m_corner->setText(QStringLiteral("👁️"));
    m_corner->setToolTip(msg(QStringLiteral("ruler.toggleGuideLines")));
    m_corner->setCheckable(true);
    m_corner->setAutoRaise(true);
    m_corner->setFixedSize(CanvasRuler::THICKNESS, CanvasRuler::THICKNESS);
    // setReferenceLines() also sets the button, so the two call each other; its equality test ends
    // the loop.
    connect(m_corner, &QToolButton::toggled, this, &CanvasRulers::setReferenceLines);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_corner, 0, 0);
    grid->addWidget(m_horizontal, 0, 1);
    grid->addWidget(m_vertical, 1, 0);
    // Adding the scroll area to the layout makes it a child of this widget.
    grid->addWidget(&scroll, 1, 1);
    setTabOrder(m_horizontal, m_vertical);

    connectRuler(m_horizontal);
    connectRuler(m_vertical);
    // The rulers read the page's place on screen from the canvas: anything that moves it repaints them.
    for (QScrollBar *bar : {scroll.horizontalScrollBar(), scroll.verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            m_horizontal->update();
            m_vertical->update();
        });
    canvas.installEventFilter(this);
    // Without tracking, moves arrive only while a button is down, and the indicators would not
    // follow a hovering pointer.
    canvas.setMouseTracking(true);
}

void CanvasRulers::connectRuler(CanvasRuler *ruler)
{
    connect(ruler, &CanvasRuler::guideDragStarted, this, [this, ruler](QPoint global) {
        setReferenceLines(true); // the new line must be seen while it is placed
        // If the binder declines, the flag stays false and the rest of this drag is ignored.
        m_forwarding = m_binder.beginGuideFromRuler(ruler->guideDirection(), m_canvas.mapFromGlobal(global));
    });
    connect(ruler, &CanvasRuler::guideDragged, this,
            [this](QPoint global) { forwardToCanvas(QEvent::MouseMove, global); });
    connect(ruler, &CanvasRuler::guideDragEnded, this, [this, ruler](QPoint global) {
        if (!m_forwarding)
            return;
        // Let go over its own ruler: the line is taken back.
        if (ruler->rect().contains(ruler->mapFromGlobal(global))) {
            m_forwarding = false;
            m_binder.handleEscape();
            return;
        }
        // The release has to go out before the flag is cleared, because forwardToCanvas() drops
        // everything once it is false.
        forwardToCanvas(QEvent::MouseButtonRelease, global);
        m_forwarding = false;
    });
    connect(ruler, &CanvasRuler::guideRequested, this,
            [this, ruler](double position) { addGuide(ruler->guideDirection(), position); });
    connect(ruler, &CanvasRuler::clearGuidesRequested, this, &CanvasRulers::clearGuides);
    connect(ruler, &CanvasRuler::hideRequested, this, &CanvasRulers::hideRequested);
}

// Follows Qt's convention for mouse events: a move names no button but lists the left one as held,
// while a release names the left one and lists none. sendEvent() delivers at once, so the event
// can live on the stack. It also runs through eventFilter() below, so the indicators follow the
// drag.
void CanvasRulers::forwardToCanvas(QEvent::Type type, QPoint global)
{
    if (!m_forwarding)
        return;
    const QPointF at = m_canvas.mapFromGlobal(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, QPointF(global), button, held, QApplication::keyboardModifiers());
    QApplication::sendEvent(&m_canvas, &event);
}

void CanvasRulers::setRulersShown(bool shown)
{
    m_corner->setVisible(shown);
    m_horizontal->setVisible(shown);
    m_vertical->setVisible(shown);
}

bool CanvasRulers::rulersShown() const
{
    // isVisible() would also be false while the parent window is hidden. The three widgets are
    // switched together, so one can answer for all.
    return !m_horizontal->isHidden();
}

void CanvasRulers::setReferenceLines(bool on)
{
    if (on == m_referenceLines)
        return;
    // Must be stored before setChecked(), whose toggled signal calls this method again. Turning on
    // from off stores true, the nested call finds true == true and returns, and the change is
    // announced once.
    m_referenceLines = on;
    m_corner->setChecked(on);
    m_binder.setGuidesShown(on);
    emit referenceLinesChanged(on);
}

bool CanvasRulers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_canvas)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        showPointer(static_cast<QMouseEvent *>(event)->position());
        break;
    case QEvent::Leave:
        m_horizontal->setIndicator(std::nullopt);
        m_vertical->setIndicator(std::nullopt);
        break;
    // Zooming, scrolling or centring can move or resize the canvas, which shifts where the ticks
    // belong.
    case QEvent::Resize:
    case QEvent::Move:
        m_horizontal->update();
        m_vertical->update();
        break;
    default:
        break;
    }
    // This filter just observes, so the canvas still receives its events.
    return false;
}

void CanvasRulers::showPointer(QPointF canvasPosition)
{
    const QPointF page = m_canvas.widgetToPage(canvasPosition);
    m_horizontal->setIndicator(page.x());
    m_vertical->setIndicator(page.y());
}

// Does nothing without a page or on a read-only one. The lines are switched on first, so that a
// guide placed by keyboard can be seen, and the refresh follows once the page has changed.
void CanvasRulers::addGuide(const QString &direction, double position)
{
    BasePage *page = m_binder.page();
    if (!page || m_binder.isReadOnly())
        return;
    setReferenceLines(true);
    page_guides::addGuideLine(*page, position, direction);
    m_binder.refresh();
}

// Has the same guard as addGuide(), but leaves the visibility of the lines as it is.
void CanvasRulers::clearGuides()
{
    BasePage *page = m_binder.page();
    if (!page || m_binder.isReadOnly())
        return;
    page_guides::clearAllGuideLines(*page);
    m_binder.refresh();
}

} // namespace velmora
