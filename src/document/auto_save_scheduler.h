#pragma once

#include "core/base/result.h"
#include "core/graphics/event_bus.h"
#include "core/base/clock.h"

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class ConfigStore;

// Saves a while after the last graphic change: every GRAPHIC_ADDED,
// GRAPHIC_REMOVED, GRAPHIC_UPDATED, GRAPHIC_MOVED or GRAPHIC_RESIZED moves the deadline of one timer whose length is the
// configured `autoSave.interval` seconds, clamped to 60..600 here, where it is
// used, so a hand-edited setting can neither hammer the server nor lose an hour.
// `autoSave.enabled` false starts no timer and cancels a pending one.
class AutoSaveScheduler : public QObject
{
    Q_OBJECT
public:
    static constexpr int MIN_INTERVAL_S = 60;
    static constexpr int MAX_INTERVAL_S = 600;
    static constexpr int DEFAULT_INTERVAL_S = 300;

    using SaveRoutine = std::function<void(std::function<void(const Status &)> done)>;

    AutoSaveScheduler(EventBus &bus, ConfigStore &config, Clock &clock, SaveRoutine save, QObject *parent = nullptr);
    ~AutoSaveScheduler() override;

    // The interval of an `autoSave` config section in milliseconds, clamped.
    static int intervalMs(const QJsonObject &autoSave);
    static bool enabled(const QJsonObject &autoSave);

    bool isPending() const { return m_timer.has_value(); }
    // (Re)starts the timer, as a graphic change does.
    void scheduleAutoSave();
    void cancel();

signals:
    // The auto-save ran; the status says how it went.
    void autoSaved(const velmora::Status &status);

private:
    void arm(qint64 delayMs);
    void fire();
    qint64 monotonicMs() const;

    ConfigStore &m_config;
    Clock &m_clock;
    SaveRoutine m_save;
    std::vector<EventSubscription> m_subscriptions;
    std::optional<Clock::TimerId> m_timer;
    qint64 m_dueAtMs = 0; // monotonic; the timer re-arms until it has passed
};

} // namespace velmora
