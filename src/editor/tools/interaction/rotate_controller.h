#pragma once

#include "editor/tools/interaction/gesture_recorder.h"
#include "editor/tools/selection/selection_frame.h"

#include <QPointF>

namespace velmora {

// Turns the selection with the rotation handle. One graphic turns about its
// own centre; several (a group or any multi-selection) turn rigidly about the
// frame's centre: each member's centre goes round and its angle grows by the
// same turn. Every step is computed from the press.
class RotateController
{
public:
    // With the snap on, the turn moves in steps of this many degrees.
    static constexpr double SNAP_STEP = 15;

    void begin(const SelectionFrame &frame, const std::vector<GraphicPtr> &selected, QPointF pointer);
    void step(QPointF pointer, bool snap = false);
    // The frame's angle now: the graphic's rotation for one graphic, the turn so far for several.
    double rotation() const { return m_start.rotation + m_turn; }
    // The press-time frame turned with the gesture, for the overlay.
    SelectionFrame currentFrame() const;
    GestureRecorder &recorder() { return m_recorder; }

private:
    GestureRecorder m_recorder;
    SelectionFrame m_start;
    double m_startAngle = 0;
    double m_turn = 0;
};

} // namespace velmora
