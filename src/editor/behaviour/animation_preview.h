#pragma once

#include "core/animation/enter_animation_engine.h"
#include "core/draw/animation_hooks.h"

#include <functional>

namespace velmora {

// The property panel's "preview" of an enter animation on the editor canvas:
// plays the graphic's animation once, even when it is off, without touching
// its record. The canvas draws with hooks() and redraws on every frame.
class AnimationPreview
{
public:
    AnimationPreview(Clock &clock, FrameScheduler &frames, std::function<void()> redraw = {});

    void previewOnce(BaseGraphic &graphic) { m_engine.previewOnce(graphic); }
    bool isPlaying(const QString &graphicId) const { return m_engine.isPlaying(graphicId); }
    AnimationHooks hooks() { return {&m_engine, nullptr}; }
    void setRedraw(std::function<void()> redraw) { m_engine.setFrameCallback(std::move(redraw)); }

private:
    EnterAnimationEngine m_engine;
};

} // namespace velmora
