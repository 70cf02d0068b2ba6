#pragma once

#include "editor/tools/interaction/gesture_recorder.h"
#include "editor/tools/snapping/grid_snap_manager.h"
#include "editor/tools/snapping/smart_align_manager.h"

#include <QPointF>

#include <vector>

namespace velmora {

// Moves the selection as a whole. The reference (first movable graphic in
// page order) is aligned to the first smart-guide target or, without one, its
// position is rounded to the grid; every other graphic follows by the same
// offset, so relative placement never changes.
class MoveController
{
public:
    struct Options
    {
        bool snapToGrid = true;
        double gridSize = 20;
        const SmartAlignManager *align = nullptr;
        std::vector<GuideLine> guides;
    };

    // `selected` in page list order; locked graphics stay put. `others` are
    // the boxes alignment may snap to, in ascending stacking order.
    void begin(const std::vector<GraphicPtr> &selected, std::vector<AlignReference> others, Options options);
    // `delta` in page units since the press.
    void step(QPointF delta);
    const std::vector<AlignTarget> &alignTargets() const { return m_targets; }
    // Where the last step snapped the reference, if it did.
    const std::vector<SnapIndicator> &snapIndicators() const { return m_indicators; }
    GestureRecorder &recorder() { return m_recorder; }

private:
    QPointF offsetFor(QPointF delta);

    GestureRecorder m_recorder;
    std::vector<AlignReference> m_others;
    std::vector<AlignTarget> m_targets;
    std::vector<SnapIndicator> m_indicators;
    Options m_options;
};

} // namespace velmora
