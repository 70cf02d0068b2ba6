#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSizeF>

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
    static constexpr double FIT_MARGIN = 0.9;  // share of the area a fitted page may use
    static constexpr double CONTENT_MARGIN = 100; // page units added around the graphics when fitting them

    // The whole percentage that shows `content` in `area` with the margin, never below
    // `minimumPercent`; past 100 % only with `mayEnlarge`.
    static double fitPercent(QSizeF area, QSizeF content, double minimumPercent, bool mayEnlarge);

    CanvasZoom(QScrollArea &scroll, CanvasWidget &canvas, PageStore &pages);

    double percent() const;
    double minimum() const;
    double maximum() const;

    // Clamped to the store's range; `anchor` (page units) stays where it is on screen,
    // else the middle of the visible area does.
    void zoomTo(double percent, std::optional<QPointF> anchor = {});
    // `delta` percent points, landing on exactly 100 % when it passes it.
    void stepBy(double delta, std::optional<QPointF> anchor = {});
    // The page, never enlarged past 100 %.
    void fitToWindow();
    // The graphics with some room around them, enlarged when they are few.
    void fitToContent();
    // Shows the current page at the zoom it had, or fitted the first time.
    void showCurrentPage();

signals:
    void zoomChanged(double percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFitted(const QRectF &pageRect, double percent);
    QPointF visibleCentre() const;

    QScrollArea &m_scroll;
    CanvasWidget &m_canvas;
    PageStore &m_pages;
    QHash<QString, double> m_percentByPage;
};

} // namespace velmora
