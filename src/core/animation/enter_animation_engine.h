#pragma once

#include "core/base/clock.h"
#include "core/draw/animation_hooks.h"
#include "core/draw/frame_scheduler.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class BaseGraphic;

// Times the enter animations of one page: an entry per graphic from play()
// until it finishes, one frame loop while any entry runs, and the transform of
// each graphic at its eased progress for the draw pipeline. The page stops a
// graphic's entry when it unmounts it, so entries never outlive their graphic.
class EnterAnimationEngine final : public EnterAnimationSource
{
public:
    EnterAnimationEngine(Clock &clock, FrameScheduler &frames, std::function<void()> frameCallback = {});
    ~EnterAnimationEngine() override;
    EnterAnimationEngine(const EnterAnimationEngine &) = delete;
    EnterAnimationEngine &operator=(const EnterAnimationEngine &) = delete;

    // Called after every frame that changed something; the owner redraws.
    void setFrameCallback(std::function<void()> callback) { m_frameCallback = std::move(callback); }

    void play(BaseGraphic &graphic);
    // Plays once even when the record is disabled; the record is not touched.
    void previewOnce(BaseGraphic &graphic);
    void stop(const QString &graphicId);
    bool isPlaying(const QString &graphicId) const;
    bool hasEntries() const { return !m_entries.isEmpty(); }
    std::optional<AnimationTransform> getTransform(const QString &graphicId, double width, double height) const;
    void destroy();

    std::optional<AnimationTransform> transformFor(const QString &id, double width, double height) override
    {
        return getTransform(id, width, height);
    }

private:
    struct Entry
    {
        BaseGraphic *graphic = nullptr;
        qint64 startMs = 0; // monotonic, delay included
        double progress = 0;
        double easedProgress = 0;
        bool finished = false;
        bool forced = false; // previewOnce: plays whatever the enabled flag says
    };

    void start(BaseGraphic &graphic, bool forced);
    void ensureLoop();
    void tick(qint64 nowMs);

    Clock &m_clock;
    FrameScheduler &m_frames;
    std::function<void()> m_frameCallback;
    QHash<QString, Entry> m_entries;
    int m_frameHandle = 0;
};

} // namespace velmora
