/*
 * Filters the canvas's events so that, while the painter is on, left clicks go to it and not to
 * the canvas. A left press is mapped to page coordinates, the topmost graphic there is handed to
 * FormatPainter::click, and errors go to the sink. The cursor follows the painter's modeChanged
 * signal.
 */
#include "editor/workspace/format_painter_tool.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/workspace/format_painter.h"

#include <QMouseEvent>

namespace velmora {

FormatPainterTool::FormatPainterTool(FormatPainter &painter, CanvasWidget &canvas, CanvasInteractionBinder &binder,
                                     ErrorSink errors) :
    QObject(&canvas),
    m_painter(painter),
    m_canvas(canvas),
    m_binder(binder),
    m_errors(std::move(errors))
{
    canvas.installEventFilter(this);
    connect(&painter, &FormatPainter::modeChanged, this, [this](FormatPainter::Mode mode) {
        if (mode == FormatPainter::Mode::Idle)
            m_canvas.unsetCursor();
        else
            m_canvas.setCursor(Qt::CrossCursor);
    });
}

bool FormatPainterTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_canvas || !m_painter.isActive())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons go on to the canvas.
        if (mouse->button() != Qt::LeftButton)
            return false;
        clickAt(mouse->position());
        return true;
    }
    case QEvent::MouseMove:
        m_canvas.setCursor(Qt::CrossCursor); // the tools' hover cursors wait until it is off
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The press was taken above, so the left release is held back too; a double click's second
        // press is swallowed without painting again.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    default:
        return false;
    }
}

void FormatPainterTool::clickAt(QPointF canvasPosition)
{
    CanvasInteraction *interaction = m_binder.interaction();
    BasePage *page = m_binder.page();
    // With no page to edit, or a read-only one, the painter switches off and does not wait for a
    // click it can use.
    if (!interaction || !page || m_binder.isReadOnly()) {
        m_painter.deactivate();
        return;
    }
    const GraphicPtr graphic = interaction->hitTester().topmostAt(m_canvas.widgetToPage(canvasPosition));
    if (const Status status = m_painter.click(*page, graphic); !status && m_errors)
        m_errors(status.error());
    m_canvas.requestDraw();
}

} // namespace velmora
