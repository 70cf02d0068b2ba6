/*
 * Runs the save routine once graphic changes have paused for the configured interval. Bus events
 * call scheduleAutoSave, which moves a deadline and arms a timer only if none is pending; fire
 * then either waits out the remainder or saves. Turning the setting off cancels the pending timer.
 */
#include "document/auto_save_scheduler.h"

#include "core/graphics/editor_events.h"
#include "stores/config_store.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velmora {

AutoSaveScheduler::AutoSaveScheduler(EventBus &bus, ConfigStore &config, Clock &clock, SaveRoutine save,
                                     QObject *parent) :
    QObject(parent),
    m_config(config),
    m_clock(clock),
    m_save(std::move(save))
{
    // Moves and resizes too: a nudge or an undo announces only those, and must not go unsaved.
    for (const QString &event : {Events::GRAPHIC_ADDED, Events::GRAPHIC_REMOVED, Events::GRAPHIC_UPDATED,
                                 Events::GRAPHIC_MOVED, Events::GRAPHIC_RESIZED})
        m_subscriptions.emplace_back(bus, event, [this](const QVariant &) { scheduleAutoSave(); });
    // A changed interval does not touch a running wait; it counts from the next graphic change.
    connect(&m_config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if ((section == QStringLiteral("autoSave") || section == QStringLiteral("all"))
            && !enabled(m_config.autoSave()))
            cancel();
    });
}

AutoSaveScheduler::~AutoSaveScheduler()
{
    cancel();
}

int AutoSaveScheduler::intervalMs(const QJsonObject &autoSave)
{
    // A missing or non-numeric interval means 300 s. Clamping comes before the cast to int, so a
    // huge number cannot overflow: 10 gives 60000 ms and 1200 gives 600000 ms.
    const double seconds = autoSave.value(u"interval").toDouble(DEFAULT_INTERVAL_S);
    const double usable = std::isfinite(seconds) ? seconds : DEFAULT_INTERVAL_S;
    return int(std::clamp(usable, double(MIN_INTERVAL_S), double(MAX_INTERVAL_S)) * 1000);
}

bool AutoSaveScheduler::enabled(const QJsonObject &autoSave)
{
    return autoSave.value(u"enabled").toBool(true);
}

void AutoSaveScheduler::scheduleAutoSave()
{
    const QJsonObject settings = m_config.autoSave();
    if (!enabled(settings)) {
        cancel();
        return;
    }
    // An undo of a thousand graphics announces a thousand changes: moving the
    // deadline is cheap, re-arming a timer for each is not.
    const qint64 interval = intervalMs(settings);
    m_dueAtMs = monotonicMs() + interval;
    if (!m_timer)
        arm(interval);
}

qint64 AutoSaveScheduler::monotonicMs() const
{
    return m_clock.monotonicNs() / 1'000'000;
}

void AutoSaveScheduler::arm(qint64 delayMs)
{
    m_timer = m_clock.schedule(delayMs, this, [this] { fire(); });
}

void AutoSaveScheduler::cancel()
{
    if (m_timer)
        m_clock.cancel(*m_timer);
    m_timer.reset();
}

void AutoSaveScheduler::fire()
{
    // Cleared first, so that a change arriving while the save runs arms a new timer.
    m_timer.reset();
    // With a 300 s interval and changes at 0 s and 200 s, the timer fires at 300 s, finds 200 s
    // left and saves at 500 s.
    if (const qint64 left = m_dueAtMs - monotonicMs(); left > 0) {
        arm(left);
        return;
    }
    if (!m_save)
        return;
    // The save may finish after the scheduler is gone: a failure is still logged, but the signal
    // needs a living object.
    m_save([self = QPointer<AutoSaveScheduler>(this)](const Status &status) {
        if (!status.ok())
            qWarning().noquote() << "[useProjectSave] 自动保存失败" << status.error();
        if (self)
            emit self->autoSaved(status);
    });
}

} // namespace velmora
