#pragma once

#include "editor/tools/interaction/interaction_overlay.h"

#include <QWidget>

#include <compare>
#include <functional>
#include <vector>

namespace velmora {

// Paints the editing tools' marks over the canvas: the selection frame with
// its handles and rotation handle, alignment lines, snap indicators, guide
// lines and locked layout regions. It never takes pointer input; the canvas does.
class InteractionOverlayWidget : public QWidget
{
    Q_OBJECT
public:
    using PageToWidget = std::function<QPointF(QPointF)>;

    InteractionOverlayWidget(PageToWidget pageToWidget, QWidget *parent);
    void setOverlay(InteractionOverlay overlay, double zoom);
    const InteractionOverlay &overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // An alignment or guide line, once per place and colour: on a lattice of
    // graphics many targets share one line.
    struct Line
    {
        bool vertical = false;
        double value = 0;
        QRgb color = 0;
        auto operator<=>(const Line &) const = default;
    };
    static std::vector<Line> linesOf(const InteractionOverlay &overlay);
    // Where the overlay's marks other than its lines paint.
    QRegion marksRegion(const InteractionOverlay &overlay) const;
    void paintFrame(QPainter &painter, const SelectionFrame &frame);
    void paintLines(QPainter &painter, const QRegion &exposed);
    void paintSnapIndicators(QPainter &painter);
    void paintControlPoints(QPainter &painter);
    void paintRegions(QPainter &painter);

    PageToWidget m_pageToWidget;
    InteractionOverlay m_overlay;
    std::vector<Line> m_lines; // of m_overlay, sorted
    double m_zoom = 1;
};

} // namespace velmora
