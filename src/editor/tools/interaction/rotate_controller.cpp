/*
 * Works out each pointer move of a rotation gesture from what was saved at the press, so rounding
 * errors do not add up between moves. begin must come first: it captures the graphics and the
 * starting pointer angle, and step does nothing while the recorder is empty.
 */
#include "editor/tools/interaction/rotate_controller.h"

#include "core/base/js_number.h"

#include <cmath>

namespace velmora {

void RotateController::begin(const SelectionFrame &frame, const std::vector<GraphicPtr> &selected, QPointF pointer)
{
    m_recorder.captureUnlocked(selected);
    m_start = frame;
    m_startAngle = pointerAngle(frame.rect.center(), pointer);
    m_turn = 0;
}

void RotateController::step(QPointF pointer, bool snap)
{
    if (m_recorder.empty())
        return;
    const double target = rotationAfterTurn(m_start.rotation, m_startAngle,
                                            pointerAngle(m_start.rect.center(), pointer));
    double turn = target - m_start.rotation;
    if (snap) {
        // The resulting angle lands on a step, not the turn.
        const double snapped = js::mathRound(target / SNAP_STEP) * SNAP_STEP;
        // With a start of 10 degrees and a target of 52, snapped is 45 and the turn becomes 35.
        turn = snapped - m_start.rotation;
    }
    m_turn = turn;
    const QPointF centre = m_start.rect.center();
    for (const auto &[graphic, start] : m_recorder.entries()) {
        const TransformSnapshot turned = start.turnedAbout(centre, m_turn);
        // One graphic turns in place; its (possibly fractional) position stays untouched.
        if (!m_start.single)
            graphic->setPosition(turned.x, turned.y);
        // fmod keeps the sign: 370 is stored as 10 and -370 as -10. The angle in currentFrame is
        // not reduced this way.
        graphic->setRotation(std::fmod(turned.rotation, 360.0));
    }
}

SelectionFrame RotateController::currentFrame() const
{
    SelectionFrame frame = m_start;
    frame.rotation = m_start.rotation + m_turn;
    return frame;
}

} // namespace velmora
