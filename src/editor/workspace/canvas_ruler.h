#pragma once

#include <QWidget>

#include <optional>

namespace velmora {

class CanvasWidget;

// One ruler along the editor's scroll area, in page units: it reads where the
// page lies on screen from the canvas itself, so zoom, scrolling and centring
// need no bookkeeping here. A press starts a guide line, the arrow keys move
// its indicator and Enter puts a guide there.
class CanvasRuler : public QWidget
{
    Q_OBJECT
public:
    static constexpr int THICKNESS = 30;

    CanvasRuler(Qt::Orientation orientation, CanvasWidget &canvas, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    // "horizontal" guides come out of the vertical ruler and the other way round.
    QString guideDirection() const;
    // The pointer's page position along this ruler; none hides the indicator.
    void setIndicator(std::optional<double> pagePosition);
    std::optional<double> indicator() const { return m_indicator; }
    // Page position under a pixel of this ruler, and back.
    double pageAt(int pixel) const;
    double pixelAt(double pagePosition) const;

signals:
    void guideDragStarted(QPoint global);
    void guideDragged(QPoint global);
    void guideDragEnded(QPoint global);
    // Enter on the focused ruler.
    void guideRequested(double pagePosition);
    void clearGuidesRequested();
    void hideRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    int along(QPoint point) const;
    double pageLength() const;
    QString viewportText() const;

    Qt::Orientation m_orientation;
    CanvasWidget &m_canvas;
    std::optional<double> m_indicator;
    bool m_dragging = false;
};

} // namespace velmora
