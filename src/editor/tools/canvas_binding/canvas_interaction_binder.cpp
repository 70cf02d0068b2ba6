/*
 * Filters the canvas's events and drives a CanvasInteraction with them, then copies the resulting
 * state back to the canvas and the overlay. setPage builds a new interaction for each page, and a
 * null m_interaction means no page is bound. Pointer events pass through syncView, the interaction
 * and refresh in that order, while changes made elsewhere arrive through scheduleRefresh, which
 * queues one refresh. Snap, guide and grid settings are kept here as well, so they survive a
 * change of page.
 */
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/interaction_overlay_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

namespace {
PointerEvent pointerFrom(const QMouseEvent &e)
{
    const Qt::KeyboardModifiers m = e.modifiers();
    // The control and meta keys count as the same modifier. A move event reports no button of its
    // own in Qt, so the left-button flag is set for all moves; otherwise it depends on the button
    // that caused the event.
    return {e.position(), m.testFlag(Qt::ShiftModifier),
            m.testFlag(Qt::ControlModifier) || m.testFlag(Qt::MetaModifier),
            e.type() == QEvent::MouseMove || e.button() == Qt::LeftButton};
}

Qt::CursorShape cursorShape(const QString &name)
{
    if (name == QLatin1String("nwse-resize"))
        return Qt::SizeFDiagCursor;
    if (name == QLatin1String("nesw-resize"))
        return Qt::SizeBDiagCursor;
    if (name == QLatin1String("ew-resize"))
        return Qt::SizeHorCursor;
    if (name == QLatin1String("ns-resize"))
        return Qt::SizeVerCursor;
    if (name == QLatin1String("move"))
        return Qt::SizeAllCursor;
    if (name == QLatin1String("pointer"))
        return Qt::PointingHandCursor;
    if (name == QLatin1String("rotate"))
        return Qt::OpenHandCursor;
    if (name == QLatin1String("col-resize"))
        return Qt::SplitHCursor;
    if (name == QLatin1String("row-resize"))
        return Qt::SplitVCursor;
    if (name == QLatin1String("crosshair"))
        return Qt::CrossCursor;
    if (name == QLatin1String("not-allowed"))
        return Qt::ForbiddenCursor;
    // A name not listed above, the empty one included, gives the plain arrow.
    return Qt::ArrowCursor;
}
} // namespace

CanvasInteractionBinder::CanvasInteractionBinder(CanvasWidget *canvas, SmartAlignManager &align) :
    QObject(canvas),
    m_canvas(canvas),
    m_align(align)
{
    // Maps page points to canvas positions for the overlay. Only the top-left corner of the mapped
    // rectangle is used, so its size does not matter.
    m_overlay = new InteractionOverlayWidget(
        [canvas](QPointF p) { return canvas->pageToWidget(QRectF(p, QSizeF())).topLeft(); }, canvas);
    m_overlay->resize(canvas->size());
    m_overlay->show();
    canvas->setCanvasSelectionDrawing(false);
    // Without tracking, Qt sends moves only while a button is down and hover would not work.
    // Strong focus lets the canvas take key events, which Escape needs.
    canvas->setMouseTracking(true);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->installEventFilter(this);
    refresh();
}

CanvasInteractionBinder::~CanvasInteractionBinder()
{
    m_canvas->removeEventFilter(this);
}

BasePage *CanvasInteractionBinder::page() const
{
    return m_edit ? &m_edit->page() : nullptr;
}

void CanvasInteractionBinder::setPage(PageEditState *edit)
{
    // Also for the same page: a page read in again has new graphics that
    // the old hit tester would not know.
    unbind();
    m_edit = edit;
    if (edit) {
        // A new interaction knows none of the settings made earlier, so the remembered ones are
        // handed over before it gets any event.
        m_interaction = std::make_unique<CanvasInteraction>(*edit, m_align);
        m_interaction->setSnapToGrid(m_snapToGrid);
        m_interaction->setGuidesShown(m_guidesShown);
        m_interaction->setGridSize(m_gridSize);
        // The interaction holds the page and its edit state by reference: it
        // must not outlive them, and the state goes with its page.
        m_pageDestroyed = connect(edit, &QObject::destroyed, this, [this] {
            // The edit state is already being destroyed, so the gesture is dropped without an
            // abort. The interaction goes before refresh, which then takes its no-page branch and
            // leaves m_edit alone.
            m_subscriptions.clear();
            m_pageConnections.clear();
            m_interaction.reset();
            refresh();
        });
        listenToPage();
    }
    refresh();
}

void CanvasInteractionBinder::unbind()
{
    // Aborting comes first, while the interaction and the page it refers to still exist.
    if (m_interaction && m_edit)
        m_interaction->abort();
    m_interaction.reset();
    m_subscriptions.clear();
    m_pageConnections.clear();
    // Left connected, the later destruction of the old page's state would reset the interaction of
    // the page bound after it.
    disconnect(m_pageDestroyed);
    m_edit = nullptr;
}

void CanvasInteractionBinder::listenToPage()
{
    // Selection, undo and panel edits change the frame without passing through the pointer.
    m_pageConnections = {
        connect(&m_edit->page(), &BasePage::changed, this, [this] { scheduleRefresh(); }),
        connect(m_edit.data(), &PageEditState::selectionChanged, this, [this] { scheduleRefresh(); }),
        connect(m_edit.data(), &PageEditState::groupEditModeChanged, this, [this] { scheduleRefresh(); }),
    };
    // Scripts may announce a new layout themselves.
    if (EventBus *bus = m_edit->page().eventBus())
        m_subscriptions.emplace_back(*bus, Events::LAYOUT_CHANGED, [this](const QVariant &) { scheduleRefresh(); });
}

void CanvasInteractionBinder::scheduleRefresh()
{
    // During a gesture every step repaints anyway; outside one, a burst of
    // changes (an undo of many graphics) costs one repaint.
    if (m_refreshPending || (m_interaction && m_interaction->state() != InteractionState::Idle))
        return;
    // If fifty changes arrive before the event loop runs, the first queues the call and the other
    // forty-nine return above.
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a change raised during the refresh can queue another
            // one.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void CanvasInteractionBinder::setReadOnly(bool readOnly)
{
    // An open gesture is put back first, since handlePointer would ignore the release that ends it
    // once the page is read-only.
    if (readOnly && m_interaction)
        m_interaction->abort();
    m_readOnly = readOnly;
    refresh();
}

void CanvasInteractionBinder::setSnapToGrid(bool on)
{
    m_snapToGrid = on;
    if (m_interaction)
        m_interaction->setSnapToGrid(on);
}

void CanvasInteractionBinder::setGuidesShown(bool shown)
{
    m_guidesShown = shown;
    if (m_interaction)
        m_interaction->setGuidesShown(shown);
    refresh();
}

bool CanvasInteractionBinder::beginGuideFromRuler(const QString &direction, QPointF canvasPosition)
{
    if (!m_interaction || m_readOnly)
        return false;
    // The interaction needs the current zoom and page origin before it is given a canvas position.
    syncView();
    const bool started = m_interaction->beginGuideFromRuler(direction, {canvasPosition});
    refresh();
    return started;
}

void CanvasInteractionBinder::setGridSize(double size)
{
    // Zero or a negative size keeps the previous one: after 20, a call with 0 leaves 20.
    if (size > 0)
        m_gridSize = size;
    if (m_interaction)
        m_interaction->setGridSize(m_gridSize);
}

// Needs a bound interaction; callers check for one first. Zoom and page position may change
// between events, so they are read anew before pointer input.
void CanvasInteractionBinder::syncView()
{
    m_interaction->setView(m_canvas->zoom(), m_canvas->pageRectInWidget().topLeft());
}

void CanvasInteractionBinder::refresh()
{
    m_overlay->resize(m_canvas->size());
    if (!m_interaction) {
        m_canvas->setManipulating(false);
        m_canvas->setHoveredGraphic({});
        m_canvas->unsetCursor();
        m_overlay->setOverlay({}, m_canvas->zoom());
        m_canvas->requestDraw();
        return;
    }
    // Only the marks: the page's own announcements (gesture steps included)
    // redraw the graphics they changed.
    const InteractionState state = m_interaction->state();
    // Pressed does not count as manipulating: the button is down, but no gesture has begun.
    m_canvas->setManipulating(state != InteractionState::Idle && state != InteractionState::Pressed);
    // m_edit can be used unchecked here because unbind and the destroyed handler both drop the
    // interaction along with it.
    m_canvas->setSelection(m_edit->selectedGraphicIds());
    m_canvas->setHoveredGraphic(m_interaction->hover().hoveredId);
    m_canvas->setCursor(state == InteractionState::BoxSelecting ? Qt::CrossCursor
                                                                : cursorShape(m_interaction->hover().cursor));
    m_overlay->setOverlay(m_interaction->overlay(), m_canvas->zoom());
}

// Expects one of the four mouse event types that eventFilter lets through, which is why the cast
// holds and the last branch can only be a double click.
void CanvasInteractionBinder::handlePointer(QEvent *event)
{
    syncView();
    const PointerEvent pointer = pointerFrom(*static_cast<QMouseEvent *>(event));
    if (event->type() == QEvent::MouseMove)
        m_interaction->move(pointer);
    else if (m_readOnly)
        return; // hover only: nothing on this page may change
    else if (event->type() == QEvent::MouseButtonPress)
        m_interaction->press(pointer);
    else if (event->type() == QEvent::MouseButtonRelease)
        m_interaction->release(pointer);
    else
        m_interaction->doubleClick(pointer);
}

bool CanvasInteractionBinder::handleEscape()
{
    if (!m_interaction)
        return false;
    // One step per key press: with a gesture open inside group editing, this Escape cancels the
    // gesture and group editing stays on.
    if (m_interaction->state() != InteractionState::Idle)
        m_interaction->abort();
    else if (m_edit->groupEditModeActive())
        m_edit->exitGroupEditMode();
    else
        return false;
    refresh();
    return true;
}

bool CanvasInteractionBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_canvas)
        return false;
    // Handled before the check for an interaction, because the overlay must match the canvas size
    // even with no page bound.
    if (event->type() == QEvent::Resize) {
        // A zoom resizes the canvas; the marks follow it.
        refresh();
        return false;
    }
    if (!m_interaction)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        handlePointer(event);
        break;
    case QEvent::KeyPress:
        // The key is consumed only if Escape had something to end; otherwise the canvas receives
        // it as usual.
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && handleEscape();
    case QEvent::FocusOut:
        m_interaction->abort();
        break;
    default:
        return false;
    }
    refresh();
    // Mouse events stop here, on a read-only page too, so the canvas's own handlers do not see
    // them. Loss of focus is passed on after the gesture is aborted.
    return event->type() != QEvent::FocusOut;
}

} // namespace velmora
