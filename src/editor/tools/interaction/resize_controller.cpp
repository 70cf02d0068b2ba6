/*
 * Resizes the selection while a frame handle is dragged. begin() keeps the frame and the start
 * geometry, and step() works out the new frame from these and the total pointer offset. It then
 * writes position and size to the graphics and lets the recorder stretch their control points.
 * Committing or aborting is left to the caller through recorder().
 */
#include "editor/tools/interaction/resize_controller.h"

#include <QTransform>

namespace velmora {

namespace {
// Names the handle that must not move while the given one is dragged.
ResizeHandle opposite(ResizeHandle handle)
{
    switch (handle) {
    case ResizeHandle::TOP_LEFT:
        return ResizeHandle::BOTTOM_RIGHT;
    case ResizeHandle::TOP_RIGHT:
        return ResizeHandle::BOTTOM_LEFT;
    case ResizeHandle::BOTTOM_LEFT:
        return ResizeHandle::TOP_RIGHT;
    case ResizeHandle::BOTTOM_RIGHT:
        return ResizeHandle::TOP_LEFT;
    case ResizeHandle::LEFT:
        return ResizeHandle::RIGHT;
    case ResizeHandle::RIGHT:
        return ResizeHandle::LEFT;
    case ResizeHandle::TOP:
        return ResizeHandle::BOTTOM;
    case ResizeHandle::BOTTOM:
        return ResizeHandle::TOP;
    }
    return handle;
}
} // namespace

void ResizeController::begin(const SelectionFrame &frame, ResizeHandle handle, const std::vector<GraphicPtr> &selected)
{
    m_recorder.captureUnlocked(selected);
    m_start = frame;
    m_handle = handle;
    m_current = frame.rect;
}

QRectF ResizeController::resizedSingle(QPointF delta) const
{
    // The pointer offset measured along the box's own axes.
    const QPointF local = QTransform().rotate(-m_start.rotation).map(delta);
    QRectF box = resizeRect(m_start.rect, m_handle, local.x(), local.y());
    if (m_start.rotation == 0)
        return box;
    // The box turns about its new centre: shift it so the fixed handle stays put on the page.
    const ResizeHandle fixed = opposite(m_handle);
    const QPointF before = m_start.toPage(SelectionFrame::handleAnchor(m_start.rect, fixed));
    const SelectionFrame resized{box, m_start.rotation, true};
    const QPointF after = resized.toPage(SelectionFrame::handleAnchor(box, fixed));
    // A 100 by 50 box at (0,0), turned by 90 degrees and widened to 120, would carry its left
    // handle from (50,-25) to (60,-35); the shift of (-10,10) brings it back.
    box.translate(before - after);
    return box;
}

void ResizeController::step(QPointF delta)
{
    if (m_recorder.empty())
        return;
    if (m_start.single) {
        m_current = resizedSingle(delta);
        const GraphicPtr &g = m_recorder.entries().front().first;
        g->setPosition(m_current.left(), m_current.top());
        g->setSize(m_current.width(), m_current.height());
        // Must follow setSize(), because the stretch factors come from the size the graphic now
        // has.
        m_recorder.stretchPoints(*g, m_recorder.entries().front().second);
        return;
    }
    m_current = resizeRect(m_start.rect, m_handle, delta.x(), delta.y());
    for (const auto &[graphic, start] : m_recorder.entries()) {
        // Mapping the start box avoids accumulated error: when the frame grows from 200 to 300
        // wide, a member 50 from its left and 40 wide ends 75 from it and 60 wide.
        const QRectF mapped = mapProportional(QRectF(start.x, start.y, start.width, start.height), m_start.rect,
                                              m_current);
        graphic->setPosition(mapped.left(), mapped.top());
        graphic->setSize(mapped.width(), mapped.height());
        m_recorder.stretchPoints(*graphic, start);
    }
}

} // namespace velmora
