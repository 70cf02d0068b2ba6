/*
 * Computes loop transforms from elapsed time instead of stepping them per frame, so a late frame
 * skips ahead without slowing the loop. Drawing and frames keep each other going: getTransform
 * resets the idle count and requests a frame, and the frame callback lets the owner draw again.
 * Without a scheduler the transforms still work, but no frames are requested.
 */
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
    // Only the configuration changes, so a running loop keeps its start time.
    m_loops[id].config = config;
}

void LoopAnimationEngine::remove(const QString &id)
{
    m_loops.remove(id);
}

void LoopAnimationEngine::play(const QString &id)
{
    Loop &loop = m_loops[id];
    if (!loop.started) {
        loop.started = true;
        loop.startMs = m_clock.monotonicMs();
    }
    loop.playing = true;
    ensureFrames();
}

void LoopAnimationEngine::stop(const QString &id)
{
    const auto it = m_loops.find(id);
    // The start time stays, so after another play the phase is where it would have been without
    // the stop.
    if (it != m_loops.end())
        it->playing = false;
}

bool LoopAnimationEngine::isPlaying(const QString &id) const
{
    const auto it = m_loops.constFind(id);
    return it != m_loops.cend() && it->playing;
}

std::optional<LoopTransform> LoopAnimationEngine::getTransform(const QString &id)
{
    const auto it = m_loops.constFind(id);
    if (it == m_loops.cend() || !it->config || !it->playing)
        return std::nullopt;
    const LoopAnimationConfig &config = *it->config;
    const double duration = std::isfinite(config.durationMs) && config.durationMs > 0 ? config.durationMs : 1000;
    const double speed = std::isfinite(config.speed) && config.speed > 0 ? config.speed : 1;
    const double period = duration / speed;
    const double elapsed = double(m_clock.monotonicMs() - it->startMs);
    // A duration of 1000 at speed 2 gives a period of 500; 1250 ms elapsed leaves 250, so t is
    // 0.5.
    const double t = std::fmod(elapsed, period) / period;
    auto transform = getLoopTransform(config.type, t);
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
    m_loops.clear();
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
    // Three frames in a row without a drawn loop still get here; the fourth returns above.
    ensureFrames();
    if (m_frameCallback)
        m_frameCallback();
}

} // namespace velmora
