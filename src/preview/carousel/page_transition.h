#pragma once

#include "preview/carousel/carousel_config.h"

#include <QString>

#include <functional>

namespace velmora {

class Clock;
class FrameScheduler;

// How the outgoing page is drawn at one moment of a transition.
struct TransitionFrame
{
    double opacity = 1.0;
    double offsetX = 0.0; // pixels, negative to the left
    bool ended = false;   // the last call: the outgoing picture can go
    bool operator==(const TransitionFrame &) const = default;
};

// Animates the outgoing page for TRANSITION_DURATION_MS with ease timing, one
// step per display frame: "fade" takes its opacity from 1 to 0, the slides move
// it by a tenth of its width. Reports each step, then the page to show.
class PageTransition
{
public:
    static constexpr qint64 TRANSITION_DURATION_MS = 300;

    using FrameCallback = std::function<void(const TransitionFrame &)>;
    using FinishCallback = std::function<void(const QString &pageId)>;

    PageTransition(Clock &clock, FrameScheduler &frames);
    ~PageTransition();
    PageTransition(const PageTransition &) = delete;
    PageTransition &operator=(const PageTransition &) = delete;

    // Starts towards `targetPageId`; while one runs, only its target changes.
    void start(CarouselTransition kind, double width, const QString &targetPageId, FrameCallback onFrame,
               FinishCallback onFinished);
    // Completes a running transition at once: the last frame, then the target.
    void finishNow();
    // Drops a running transition without any further call.
    void cancel();
    bool running() const { return m_frame != 0; }

    static TransitionFrame frameAt(CarouselTransition kind, double width, double progress);

private:
    void step(qint64 nowMs);
    void finish();

    Clock &m_clock;
    FrameScheduler &m_frames;
    int m_frame = 0;
    qint64 m_startMs = 0;
    CarouselTransition m_kind = CarouselTransition::Fade;
    double m_width = 0;
    QString m_target;
    FrameCallback m_onFrame;
    FinishCallback m_onFinished;
};

} // namespace velmora
