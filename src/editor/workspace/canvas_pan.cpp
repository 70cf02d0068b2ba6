/*
 * Filters the canvas's events and turns drags into scroll bar movement. Two things drive it:
 * whether space is held, and m_last, whose presence means that a pan is running. Events that
 * belong to a pan are swallowed and the others pass on to the canvas. The cursor is recomputed
 * from the same state whenever it changes.
 */
#include "editor/workspace/canvas_pan.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora {

CanvasPan::CanvasPan(QScrollArea &scroll, QWidget &canvas) :
    QObject(&canvas),
    m_scroll(scroll),
    m_canvas(canvas)
{
    canvas.installEventFilter(this);
}

// Override cursors form an application-wide stack, so one left behind would stay on after the
// canvas is gone.
CanvasPan::~CanvasPan()
{
    if (m_cursorShown)
        QGuiApplication::restoreOverrideCursor();
}

bool CanvasPan::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_canvas)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyEvent(event);
    case QEvent::FocusOut:
        // Space released in another window never reaches us.
        m_spaceHeld = false;
        end();
        return false;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool pans = mouse->button() == Qt::MiddleButton || (mouse->button() == Qt::LeftButton && m_spaceHeld);
        // A second button pressed during a pan is swallowed too; outside a pan this returns false
        // and the tools get the press.
        if (!pans || isPanning())
            return isPanning();
        begin(mouse->globalPosition().toPoint(), mouse->button());
        return true;
    }
    case QEvent::MouseMove:
        if (!isPanning())
            return false;
        dragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (!isPanning())
            return false;
        // The button that began the pan is the one that ends it; releases of others are swallowed.
        if (static_cast<QMouseEvent *>(event)->button() == m_button)
            end();
        return true;
    case QEvent::MouseButtonDblClick:
        return isPanning() || m_spaceHeld;
    default:
        return false;
    }
}

bool CanvasPan::keyEvent(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier)
        return false;
    // Holding the key sends repeats, which are swallowed without touching the state.
    if (key->isAutoRepeat())
        return true;
    m_spaceHeld = event->type() == QEvent::KeyPress;
    if (!isPanning())
        showCursor();
    return true;
}

void CanvasPan::begin(QPoint global, Qt::MouseButton button)
{
    m_last = global;
    m_button = button;
    showCursor();
}

void CanvasPan::dragTo(QPoint global)
{
    // Global positions are needed because the canvas itself moves under the pointer. Going from
    // (100, 100) to (110, 95) gives (10, -5): the horizontal bar drops by 10 and the vertical one
    // rises by 5, so the page follows the hand.
    const QPoint delta = global - *m_last;
    m_last = global;
    QScrollBar *h = m_scroll.horizontalScrollBar();
    QScrollBar *v = m_scroll.verticalScrollBar();
    h->setValue(h->value() - delta.x());
    v->setValue(v->value() - delta.y());
}

void CanvasPan::end()
{
    m_last.reset();
    m_button = Qt::NoButton;
    showCursor();
}

void CanvasPan::showCursor()
{
    // An override cursor, so the tools' own cursors come back untouched.
    const bool wanted = isPanning() || m_spaceHeld;
    // At most one cursor is pushed: a change replaces it, and the restore below pops it once.
    if (wanted) {
        const QCursor cursor(isPanning() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        if (m_cursorShown)
            QGuiApplication::changeOverrideCursor(cursor);
        else
            QGuiApplication::setOverrideCursor(cursor);
    } else if (m_cursorShown) {
        QGuiApplication::restoreOverrideCursor();
    }
    m_cursorShown = wanted;
}

} // namespace velmora
