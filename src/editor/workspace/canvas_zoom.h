#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>

#include <optional>

class QScrollArea;

namespace velmora {

class CanvasWidget;
class PageStore;

// The editor's zoom: Ctrl+wheel about the pointer, steps about the page
// centre, fitting, and the zoom each page had when it was last shown (kept for
// the session, never written into the page, so zooming dirties nothing).
class CanvasZoom : public QObject
{
    Q_OBJECT
public:
    static constexpr double WHEEL_STEP = 10; // percent points per wheel notch or footer step

    CanvasZoom(QScrollArea &scroll, CanvasWidget &canvas, PageStore &pages);

    double percent() const;
    double minimum() const;
    double maximum() const;

    // Clamped to the store's range; `anchor` (page units) stays where it is on screen,
    // else the middle of the visible area does.
    void zoomTo(double percent, std::optional<QPointF> anchor = {});
    // `delta` percent points, landing on exactly 100 % when it passes it.
    void stepBy(double delta, std::optional<QPointF> anchor = {});
    void fitToWindow();
    void fitToContent();
    // Shows the current page at the zoom it had, or fitted the first time.
    void showCurrentPage();

signals:
    void zoomChanged(double percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitRect(const QRectF &pageRect);
    QPointF visibleCentre() const;

    QScrollArea &m_scroll;
    CanvasWidget &m_canvas;
    PageStore &m_pages;
    QHash<QString, double> m_percentByPage;
};

} // namespace velmora
