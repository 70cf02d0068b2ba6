#pragma once

#include <QObject>

#include <functional>

namespace velmora {

class CanvasInteractionBinder;
class CanvasWidget;
class FormatPainter;

// The format painter on the canvas: while it is on, a click picks or paints
// the graphic under the pointer instead of selecting it, and the cursor is a
// crosshair. (Escape goes through the editor's shortcuts.)
class FormatPainterTool : public QObject
{
    Q_OBJECT
public:
    using ErrorSink = std::function<void(const QString &)>;

    FormatPainterTool(FormatPainter &painter, CanvasWidget &canvas, CanvasInteractionBinder &binder,
                      ErrorSink errors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clickAt(QPointF canvasPosition);

    FormatPainter &m_painter;
    CanvasWidget &m_canvas;
    CanvasInteractionBinder &m_binder;
    ErrorSink m_errors;
};

} // namespace velmora
