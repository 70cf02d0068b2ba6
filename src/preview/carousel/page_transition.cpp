/*
 * Runs one transition at a time as a chain of single frame requests: start() asks for the first,
 * and step() either reports a frame and asks for the next or ends in finish(). m_frame holds the
 * pending request and doubles as the running flag, zero meaning idle. The pending callback
 * captures this, so the destructor cancels it.
 */
#include "preview/carousel/page_transition.h"

#include "core/animation/easing.h"
#include "core/base/clock.h"
#include "core/draw/frame_scheduler.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr double SLIDE_FRACTION = 0.1;

} // namespace

PageTransition::PageTransition(Clock &clock, FrameScheduler &frames) : m_clock(clock), m_frames(frames) {}

PageTransition::~PageTransition()
{
    cancel();
}

void PageTransition::start(CarouselTransition kind, double width, const QString &targetPageId, FrameCallback onFrame,
                           FinishCallback onFinished)
{
    // Set before the check, so a call during a transition redirects it while its kind, start time
    // and callbacks stay.
    m_target = targetPageId;
    if (running())
        return;
    m_kind = kind;
    m_width = width;
    m_onFrame = std::move(onFrame);
    m_onFinished = std::move(onFinished);
    m_startMs = m_clock.monotonicMs();
    m_frame = m_frames.requestFrame([this](qint64 nowMs) { step(nowMs); });
}

void PageTransition::finishNow()
{
    if (!running())
        return;
    // Drops the pending frame but leaves the callbacks in place for finish() to use.
    cancel();
    finish();
}

void PageTransition::cancel()
{
    if (m_frame != 0)
        m_frames.cancelFrame(m_frame);
    m_frame = 0;
}

TransitionFrame PageTransition::frameAt(CarouselTransition kind, double width, double progress)
{
    const double eased = applyEasing(QStringLiteral("ease"), std::clamp(progress, 0.0, 1.0));
    switch (kind) {
    case CarouselTransition::Fade:
        return {1.0 - eased, 0.0};
    case CarouselTransition::SlideLeft:
        // At full progress a width of 1000 gives an offset of -100.
        return {1.0, -SLIDE_FRACTION * width * eased};
    case CarouselTransition::SlideRight:
        return {1.0, SLIDE_FRACTION * width * eased};
    case CarouselTransition::None:
        break;
    }
    return {};
}

void PageTransition::step(qint64 nowMs)
{
    m_frame = 0;
    // 150 ms after the start gives 0.5; from 300 ms on the transition finishes.
    const double progress = double(nowMs - m_startMs) / double(TRANSITION_DURATION_MS);
    if (progress < 1.0) {
        if (m_onFrame)
            m_onFrame(frameAt(m_kind, m_width, progress));
        m_frame = m_frames.requestFrame([this](qint64 now) { step(now); });
        return;
    }
    finish();
}

void PageTransition::finish()
{
    // The new page is shown without any transition left on it.
    auto onFrame = std::move(m_onFrame);
    // Both callbacks are moved out before either is called, which also releases what they captured
    // once finish() returns.
    auto onFinished = std::move(m_onFinished);
    if (onFrame)
        onFrame(TransitionFrame{1.0, 0.0, true});
    if (onFinished)
        onFinished(m_target);
}

} // namespace velmora
