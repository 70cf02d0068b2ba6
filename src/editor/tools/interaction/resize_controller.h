#pragma once

#include "editor/tools/interaction/gesture_recorder.h"
#include "editor/tools/selection/selection_frame.h"

#include <QPointF>

namespace velmora {

// Resizes the selection from a frame handle. One graphic is resized in its
// own (possibly rotated) box with the opposite handle fixed; several are
// carried proportionally from the frame as it was at the press into the
// resized frame, so members never collapse and return when dragged back.
class ResizeController
{
public:
    void begin(const SelectionFrame &frame, ResizeHandle handle, const std::vector<GraphicPtr> &selected);
    // `delta` in page units since the press.
    void step(QPointF delta);
    QRectF currentFrame() const { return m_current; }
    GestureRecorder &recorder() { return m_recorder; }

private:
    QRectF resizedSingle(QPointF delta) const;

    GestureRecorder m_recorder;
    SelectionFrame m_start;
    ResizeHandle m_handle = ResizeHandle::BOTTOM_RIGHT;
    QRectF m_current;
};

} // namespace velmora
