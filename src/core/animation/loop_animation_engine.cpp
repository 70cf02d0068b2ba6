#include "core/animation/loop_animation_engine.h"

#include "core/animation/animation_types.h"

#include <cmath>

namespace velmora {

LoopAnimationEngine::LoopAnimationEngine(Clock &clock, FrameScheduler *frames, std::function<void()> frameCallback) :
    m_clock(clock),
    m_frames(frames),
    m_frameCallback(std::move(frameCallback))
{
}

LoopAnimationEngine::~LoopAnimationEngine()
{
    destroy();
}

void LoopAnimationEngine::configure(const QString &id, const LoopAnimationConfig &config)
{
    m_configs.insert(id, config);
}

void LoopAnimationEngine::remove(const QString &id)
{
    m_configs.remove(id);
    m_states.remove(id);
}

void LoopAnimationEngine::play(const QString &id)
{
    auto it = m_states.find(id);
    if (it == m_states.end())
        it = m_states.insert(id, State{false, m_clock.monotonicMs()});
    it->playing = true;
    ensureFrames();
}

void LoopAnimationEngine::stop(const QString &id)
{
    const auto it = m_states.find(id);
    if (it != m_states.end())
        it->playing = false;
}

bool LoopAnimationEngine::isPlaying(const QString &id) const
{
    const auto it = m_states.constFind(id);
    return it != m_states.cend() && it->playing;
}

std::optional<LoopTransform> LoopAnimationEngine::getTransform(const QString &id)
{
    const auto config = m_configs.constFind(id);
    const auto state = m_states.constFind(id);
    if (config == m_configs.cend() || state == m_states.cend() || !state->playing)
        return std::nullopt;
    const double duration = std::isfinite(config->durationMs) && config->durationMs > 0 ? config->durationMs : 1000;
    const double speed = std::isfinite(config->speed) && config->speed > 0 ? config->speed : 1;
    const double period = duration / speed;
    const double elapsed = double(m_clock.monotonicMs() - state->startMs);
    const double t = std::fmod(elapsed, period) / period;
    auto transform = getLoopTransform(config->type, t);
    if (transform) {
        m_idleFrames = 0;
        ensureFrames();
    }
    return transform;
}

void LoopAnimationEngine::destroy()
{
    if (m_frameHandle != 0 && m_frames)
        m_frames->cancelFrame(m_frameHandle);
    m_frameHandle = 0;
    m_configs.clear();
    m_states.clear();
}

void LoopAnimationEngine::ensureFrames()
{
    if (m_frames && m_frameHandle == 0)
        m_frameHandle = m_frames->requestFrame([this](qint64) {
            m_frameHandle = 0;
            onFrame();
        });
}

void LoopAnimationEngine::onFrame()
{
    // Nothing drawn with a loop for a while (hidden, removed, stopped): rest
    // until a drawing asks again.
    if (++m_idleFrames > IDLE_FRAMES_BEFORE_STOP)
        return;
    ensureFrames();
    if (m_frameCallback)
        m_frameCallback();
}

} // namespace velmora
