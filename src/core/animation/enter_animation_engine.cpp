/*
 * Runs one-shot enter animations from a shared frame loop. Playing a graphic stores an entry with
 * its start time; each frame turns elapsed time into eased progress, which getTransform converts
 * into a transform when asked. Type, duration and easing are read from the graphic's record on
 * use, so edits take effect mid-run, while the delay is fixed at the start. Entries hold plain
 * pointers, so stop must be called before a graphic is destroyed. A frame handle of 0 means that
 * no frame is pending.
 */
#include "core/animation/enter_animation_engine.h"

#include "core/animation/animation_types.h"
#include "core/graphics/base_graphic.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Seconds as stored; anything not a finite positive number is no time at all.
double seconds(const QJsonObject &animation, const QString &key, double fallback)
{
    const QJsonValue v = animation.value(key);
    if (!v.isDouble())
        return fallback;
    const double s = v.toDouble();
    // A stored zero or negative number becomes 0, not the fallback, which serves only a missing or
    // non-numeric value.
    return std::isfinite(s) && s > 0 ? s : 0;
}

bool enabled(const BaseGraphic &graphic)
{
    const auto &animation = graphic.animation();
    return animation && animation->value(QLatin1String("enabled")).toBool();
}

} // namespace

EnterAnimationEngine::EnterAnimationEngine(Clock &clock, FrameScheduler &frames, std::function<void()> frameCallback) :
    m_clock(clock),
    m_frames(frames),
    m_frameCallback(std::move(frameCallback))
{
}

EnterAnimationEngine::~EnterAnimationEngine()
{
    destroy();
}

void EnterAnimationEngine::play(BaseGraphic &graphic)
{
    if (!enabled(graphic))
        return;
    // Loop types have no entry: the loop engine plays them.
    if (graphic.animation()->value(QLatin1String("type")).toString().startsWith(QLatin1String(animation::LOOP_PREFIX)))
        return;
    start(graphic, false);
}

void EnterAnimationEngine::previewOnce(BaseGraphic &graphic)
{
    if (!graphic.animation())
        return;
    m_entries.remove(graphic.id());
    start(graphic, true);
}

void EnterAnimationEngine::start(BaseGraphic &graphic, bool forced)
{
    Entry entry;
    entry.graphic = &graphic;
    entry.forced = forced;
    entry.startMs = m_clock.monotonicMs() + qint64(seconds(*graphic.animation(), QStringLiteral("delay"), 0) * 1000);
    // Inserting replaces an earlier entry with the same id, so playing again restarts from
    // progress 0.
    m_entries.insert(graphic.id(), entry);
    ensureLoop();
}

void EnterAnimationEngine::stop(const QString &graphicId)
{
    m_entries.remove(graphicId);
    if (m_entries.isEmpty() && m_frameHandle != 0) {
        m_frames.cancelFrame(m_frameHandle);
        m_frameHandle = 0;
    }
}

bool EnterAnimationEngine::isPlaying(const QString &graphicId) const
{
    const auto it = m_entries.constFind(graphicId);
    return it != m_entries.cend() && !it->finished;
}

std::optional<AnimationTransform> EnterAnimationEngine::getTransform(const QString &graphicId, double width,
                                                                     double height) const
{
    const auto it = m_entries.constFind(graphicId);
    if (it == m_entries.cend() || it->finished || (!it->forced && !enabled(*it->graphic)))
        return std::nullopt;
    const QString type = it->graphic->animation()->value(QLatin1String("type")).toString(QStringLiteral("fade-in"));
    // During the delay easedProgress is still 0, so the graphic gets the transform for progress 0
    // rather than none.
    return getAnimationTransform(type, it->easedProgress, width, height);
}

void EnterAnimationEngine::destroy()
{
    // The pending callback captures this, so it must not fire after destruction.
    if (m_frameHandle != 0)
        m_frames.cancelFrame(m_frameHandle);
    m_frameHandle = 0;
    m_entries.clear();
}

void EnterAnimationEngine::ensureLoop()
{
    if (m_frameHandle == 0)
        m_frameHandle = m_frames.requestFrame([this](qint64 now) {
            // Cleared first so that tick can request the following frame through ensureLoop.
            m_frameHandle = 0;
            tick(now);
        });
}

void EnterAnimationEngine::tick(qint64 nowMs)
{
    bool active = false;
    bool finishedNow = false;
    for (Entry &entry : m_entries) {
        if (entry.finished)
            continue;
        const auto &record = entry.graphic->animation();
        // An animation removed or switched off mid-run ends here; a forced one ends only when its
        // record is gone.
        if (!record || (!entry.forced && !enabled(*entry.graphic))) {
            entry.finished = finishedNow = true;
            continue;
        }
        if (nowMs < entry.startMs) {
            active = true;
            continue;
        }
        // Duration 0 finishes at once instead of dividing by zero.
        const double duration = seconds(*record, QStringLiteral("duration"), 0.5);
        // With a start at 1000, now at 1200 and a duration of 0.5, raw is 0.4, which "ease" turns
        // into 0.32.
        const double raw = duration > 0 ? std::min(double(nowMs - entry.startMs) / 1000.0 / duration, 1.0) : 1.0;
        entry.progress = raw;
        if (raw >= 1) {
            entry.easedProgress = 1;
            entry.finished = finishedNow = true;
        } else {
            entry.easedProgress = applyEasing(record->value(QLatin1String("easing")).toString(QStringLiteral("ease")),
                                              raw);
            active = true;
        }
    }
    // Removal waits until the loop above is over, because erasing inside it would disturb the
    // iteration.
    m_entries.removeIf([](const auto &it) { return it.value().finished; });
    // The next frame is requested before the frame callback runs, so a callback that stops the
    // last entry also cancels that frame.
    if (active)
        ensureLoop();
    // A finished entry needs one more picture without its transform, or the
    // graphic would stay at its last in-between state.
    if ((active || finishedNow) && m_frameCallback)
        m_frameCallback();
}

} // namespace velmora
