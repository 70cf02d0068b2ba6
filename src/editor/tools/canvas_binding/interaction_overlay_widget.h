#pragma once

#include "editor/tools/interaction/interaction_overlay.h"

#include <QWidget>

#include <functional>
#include <utility>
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
    // Where `overlay` paints, so a new overlay repaints only what it and the old one cover.
    QRegion regionOf(const InteractionOverlay &overlay) const;
    // Alignment and guide lines, each place once: on a lattice of graphics
    // many targets share one line.
    std::vector<std::pair<bool, double>> lineKeys(const InteractionOverlay &overlay) const;
    void paintFrame(QPainter &painter, const SelectionFrame &frame);
    void paintLines(QPainter &painter, const QRect &exposed);
    void paintSnapIndicators(QPainter &painter);
    void paintControlPoints(QPainter &painter);
    void paintRegions(QPainter &painter);

    PageToWidget m_pageToWidget;
    InteractionOverlay m_overlay;
    double m_zoom = 1;
};

} // namespace velmora
