#pragma once

#include "editor/tools/interaction/gesture_recorder.h"
#include "editor/tools/selection/selection_frame.h"

#include <QPointF>

namespace velmora {

// Turns one graphic about its centre with the rotation handle.
class RotateController
{
public:
    void begin(const SelectionFrame &frame, const GraphicPtr &graphic, QPointF pointer);
    void step(QPointF pointer);
    double rotation() const { return m_rotation; }
    GestureRecorder &recorder() { return m_recorder; }

private:
    GestureRecorder m_recorder;
    QPointF m_centre;
    double m_startAngle = 0;
    double m_startRotation = 0;
    double m_rotation = 0;
};

} // namespace velmora
