#pragma once

#include "editor/tools/interaction/hit_tester.h"
#include "editor/tools/selection/selection_frame.h"
#include "editor/tools/snapping/grid_snap_manager.h"
#include "editor/tools/snapping/smart_align_manager.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// Everything the canvas paints over the page for the editing tools, in page
// units; the canvas maps it to the screen at its zoom.
struct InteractionOverlay
{
    std::optional<SelectionFrame> frame; // hidden during a box selection
    QString rotationLabel;               // one graphic's angle, or the turn while rotating several
    std::optional<QRectF> rubberBand;
    std::vector<AlignTarget> alignTargets;
    std::vector<SnapIndicator> snapIndicators;
    std::vector<GuideLine> guides;
    std::vector<QPointF> controlPoints; // of the selected graphics that have them
    std::vector<LayoutRegion> lockedRegions;
    QString hoveredId;
    QString editedGroupId; // group editing bar
};

} // namespace velmora
