#pragma once

#include "core/base/clock.h"
#include "core/draw/animation_hooks.h"
#include "core/draw/frame_scheduler.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

struct LoopAnimationConfig
{
    QString type;             // a loop type without the "loop-" prefix
    double durationMs = 1000; // the period at speed 1
    double speed = 1;
};

// Loop transforms as a function of time. The phase follows the monotonic clock,
// so a change of the system time does not jolt the loops. With a frame
// scheduler it asks for frames while its loops are being drawn and stops asking
// when no drawing has asked for a loop transform for a few frames.
class LoopAnimationEngine final : public LoopAnimationSource
{
public:
    static constexpr int IDLE_FRAMES_BEFORE_STOP = 3;

    explicit LoopAnimationEngine(Clock &clock, FrameScheduler *frames = nullptr,
                                 std::function<void()> frameCallback = {});
    ~LoopAnimationEngine() override;
    LoopAnimationEngine(const LoopAnimationEngine &) = delete;
    LoopAnimationEngine &operator=(const LoopAnimationEngine &) = delete;

    void setFrameCallback(std::function<void()> callback) { m_frameCallback = std::move(callback); }

    void configure(const QString &id, const LoopAnimationConfig &config);
    void remove(const QString &id);
    // Starts the id's clock the first time; a stopped id keeps its clock.
    void play(const QString &id);
    void stop(const QString &id);
    bool isPlaying(const QString &id) const override;
    std::optional<LoopTransform> getTransform(const QString &id);
    bool framesRunning() const { return m_frameHandle != 0; }
    void destroy();

    void start(const QString &id) override { play(id); }
    void configure(const QString &id, const QString &type, double durationMs, double speed) override
    {
        configure(id, LoopAnimationConfig{type, durationMs, speed});
    }
    std::optional<LoopTransform> transformFor(const QString &id) override { return getTransform(id); }

private:
    // Configuration and state in one entry: a drawing asks for both on
    // every frame, once per looping graphic.
    struct Loop
    {
        std::optional<LoopAnimationConfig> config;
        bool started = false;
        bool playing = false;
        qint64 startMs = 0;
    };

    void ensureFrames();
    void onFrame();

    Clock &m_clock;
    FrameScheduler *m_frames;
    std::function<void()> m_frameCallback;
    QHash<QString, Loop> m_loops;
    int m_frameHandle = 0;
    int m_idleFrames = 0;
};

} // namespace velmora
