#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QScrollArea;
class QWidget;

namespace velmora {

// Drags the view instead of the page: with the middle button, or with the
// left button while space is held over the canvas. The press never reaches the
// editing tools, so a pan selects and moves nothing.
class CanvasPan : public QObject
{
    Q_OBJECT
public:
    CanvasPan(QScrollArea &scroll, QWidget &canvas);
    ~CanvasPan() override;

    bool isPanning() const { return m_last.has_value(); }
    bool isSpaceHeld() const { return m_spaceHeld; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyEvent(QEvent *event);
    void begin(QPoint global, Qt::MouseButton button);
    void dragTo(QPoint global);
    void end();
    void showCursor();

    QScrollArea &m_scroll;
    QWidget &m_canvas;
    bool m_spaceHeld = false;
    bool m_cursorShown = false;
    Qt::MouseButton m_button = Qt::NoButton;
    std::optional<QPoint> m_last;
};

} // namespace velmora
