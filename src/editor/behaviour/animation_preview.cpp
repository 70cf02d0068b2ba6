/*
 * Forwards the clock, frame scheduler and redraw callback to the engine.
 */
#include "editor/behaviour/animation_preview.h"

namespace velmora {

AnimationPreview::AnimationPreview(Clock &clock, FrameScheduler &frames, std::function<void()> redraw) :
    m_engine(clock, frames, std::move(redraw))
{
}

} // namespace velmora
