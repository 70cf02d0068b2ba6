#pragma once

#include <QEvent>
#include <QWidget>

class QScrollArea;
class QToolButton;

namespace velmora {

class CanvasInteractionBinder;
class CanvasRuler;
class CanvasWidget;

// The scroll area framed by its two rulers and the corner button that
// switches the reference lines (the page's guide lines, hidden by default).
// Pulling out of a ruler drags a new guide line onto the page.
class CanvasRulers : public QWidget
{
    Q_OBJECT
public:
    CanvasRulers(QScrollArea &scroll, CanvasWidget &canvas, CanvasInteractionBinder &binder,
                 QWidget *parent = nullptr);

    void setRulersShown(bool shown);
    bool rulersShown() const;
    void setReferenceLines(bool on);
    bool referenceLines() const { return m_referenceLines; }
    CanvasRuler &horizontalRuler() { return *m_horizontal; }
    CanvasRuler &verticalRuler() { return *m_vertical; }

signals:
    void referenceLinesChanged(bool on);
    void hideRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectRuler(CanvasRuler *ruler);
    void forwardToCanvas(QEvent::Type type, QPoint global);
    void showPointer(QPointF canvasPosition);
    void addGuide(const QString &direction, double position);
    void clearGuides();

    QScrollArea &m_scroll;
    CanvasWidget &m_canvas;
    CanvasInteractionBinder &m_binder;
    CanvasRuler *m_horizontal;
    CanvasRuler *m_vertical;
    QToolButton *m_corner;
    bool m_referenceLines = false;
    bool m_forwarding = false;
};

} // namespace velmora
