#include "editor/tools/interaction/rotate_controller.h"

namespace velmora {

void RotateController::begin(const SelectionFrame &frame, const GraphicPtr &graphic, QPointF pointer)
{
    m_recorder.capture(graphic && !graphic->getLocked() ? std::vector<GraphicPtr>{graphic} : std::vector<GraphicPtr>{});
    m_centre = frame.rect.center();
    m_startAngle = pointerAngle(m_centre, pointer);
    m_startRotation = frame.rotation;
    m_rotation = frame.rotation;
}

void RotateController::step(QPointF pointer)
{
    if (m_recorder.empty())
        return;
    m_rotation = rotationAfterTurn(m_startRotation, m_startAngle, pointerAngle(m_centre, pointer));
    m_recorder.entries().front().first->setRotation(m_rotation);
}

} // namespace velmora
