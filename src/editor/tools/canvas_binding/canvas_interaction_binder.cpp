#include "editor/tools/canvas_binding/canvas_interaction_binder.h"

#include "core/page/base_page.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/interaction_overlay_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

namespace {
PointerEvent pointerFrom(const QMouseEvent &e)
{
    const Qt::KeyboardModifiers m = e.modifiers();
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
    return Qt::ArrowCursor;
}
} // namespace

CanvasInteractionBinder::CanvasInteractionBinder(CanvasWidget *canvas, BasePage &page, SmartAlignManager &align)
    : QObject(canvas), m_canvas(canvas), m_interaction(page, align), m_page(page)
{
    m_overlay = new InteractionOverlayWidget([canvas](QPointF p) { return canvas->pageToWidget(QRectF(p, QSizeF())).topLeft(); },
                                             canvas);
    m_overlay->resize(canvas->size());
    m_overlay->show();
    canvas->setCanvasSelectionDrawing(false);
    canvas->setMouseTracking(true);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->installEventFilter(this);
    refresh();
}

CanvasInteractionBinder::~CanvasInteractionBinder() = default;

void CanvasInteractionBinder::syncView()
{
    m_interaction.setView(m_canvas->zoom(), m_canvas->pageRectInWidget().topLeft());
}

void CanvasInteractionBinder::refresh()
{
    show(false);
}

void CanvasInteractionBinder::show(bool gestureEnded)
{
    const InteractionState state = m_interaction.state();
    m_canvas->setManipulating(state != InteractionState::Idle && state != InteractionState::Pressed);
    m_canvas->setSelection(m_page.selectedGraphicIds());
    m_canvas->setHoveredGraphic(m_interaction.hover().hoveredId);
    m_canvas->setCursor(state == InteractionState::BoxSelecting ? Qt::CrossCursor
                                                                : cursorShape(m_interaction.hover().cursor));
    if (gestureEnded)
        m_canvas->pageChanged();
    m_canvas->requestDraw();
    m_overlay->resize(m_canvas->size());
    m_overlay->setOverlay(m_interaction.overlay(), m_canvas->zoom());
}

bool CanvasInteractionBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_canvas)
        return false;
    const InteractionState before = m_interaction.state();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        syncView();
        const PointerEvent pointer = pointerFrom(*mouse);
        if (event->type() == QEvent::MouseButtonPress)
            m_interaction.press(pointer);
        else if (event->type() == QEvent::MouseMove)
            m_interaction.move(pointer);
        else if (event->type() == QEvent::MouseButtonRelease)
            m_interaction.release(pointer);
        else
            m_interaction.doubleClick(pointer);
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        if (m_interaction.state() != InteractionState::Idle)
            m_interaction.abort();
        else if (m_page.groupEditModeActive())
            m_page.exitGroupEditMode();
        else
            return false;
        break;
    case QEvent::FocusOut:
        m_interaction.abort();
        break;
    case QEvent::Resize:
        m_overlay->resize(m_canvas->size());
        return false;
    default:
        return false;
    }
    const bool ended = before != InteractionState::Idle && before != InteractionState::Pressed
                       && m_interaction.state() == InteractionState::Idle;
    show(ended);
    return event->type() != QEvent::FocusOut;
}

} // namespace velmora
