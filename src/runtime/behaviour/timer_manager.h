#pragma once

#include "runtime/behaviour/timer_environment.h"
#include "runtime/behaviour/timer_record.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <memory>
#include <unordered_map>
#include <optional>

namespace velmora {

class BasePage;
class ErrorService;

// The timers of one page: their records, the running ones and an execution log
// per timer. A run lasts until the script's asynchronous body ends; the next
// tick of a timer whose run still waits is skipped, so runs of one timer never
// overlap. A time-out timer whose script does not compile stops instead of
// failing again and again. Platform timers a script starts belong to its timer
// and stop with it.
class TimerManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_LOGS_PER_TIMER = 100;

    TimerManager(Clock &clock, TimerEnvironment &environment, ErrorService *errors = nullptr,
                 QObject *parent = nullptr);
    ~TimerManager() override;

    QList<TimerRecord> getAllTimers() const;
    std::optional<TimerRecord> getTimer(const QString &id) const;
    TimerRecord addTimer(const QJsonObject &config = {});
    bool updateTimer(const QString &id, const QJsonObject &changes);
    bool removeTimer(const QString &id);
    bool enableTimer(const QString &id);
    bool disableTimer(const QString &id);

    void startTimer(const QString &id, BasePage *page = nullptr);
    void stopTimer(const QString &id);
    void startAllTimers(BasePage *page = nullptr);
    void stopAllTimers();
    bool isTimerRunning(const QString &id) const;

    // One run now, logged; the result as it stands when the body first waits.
    std::optional<TimerExecutionResult> executeTimer(const QString &id, BasePage *page = nullptr);
    QList<TimerExecutionResult> getExecutionLogs(const QString &id) const;
    void clearExecutionLogs(const std::optional<QString> &id = std::nullopt);

    QJsonArray toJSON() const;
    void fromJSON(const QJsonArray &list);
    void destroy();
    QString generateTimerName() const;

signals:
    // Records added, removed or changed by an edit.
    void timersChanged();
    // A run was counted (run count, last run time).
    void timerExecuted(const QString &id);
    // The timer's log has a new or changed entry.
    void logChanged(const QString &id);
    void runningChanged(const QString &id, bool running);

private:
    struct LogEntry
    {
        quint64 serial = 0;
        TimerExecutionResult result;
    };
    struct Running
    {
        std::unique_ptr<SingleTimer> timer;
        QPointer<BasePage> page;
        bool withPage = false;
    };
    struct Slot
    {
        TimerRecord record;
        std::deque<LogEntry> log;
        std::optional<Running> running;
        quint64 busyRun = 0; // the run whose body still waits, 0 when none
        std::vector<std::shared_ptr<ScriptAPI>> apis;
    };

    Slot *slot(const QString &id);
    const Slot *slot(const QString &id) const;
    void arm(const QString &id);
    void tick(const QString &id);
    // Starts a run; `settled` follows when the body has ended.
    TimerExecutionResult run(const QString &id, BasePage *page, std::function<void(bool compileError)> settled);
    quint64 appendLog(Slot &slot, const TimerExecutionResult &result);
    void finishRun(const QString &id, quint64 serial, const std::optional<QString> &error);
    void record(const QString &id, const QString &message);
    void stopScriptTimers(Slot &slot);

    Clock &m_clock;
    TimerEnvironment &m_environment;
    ErrorService *m_errors;
    std::unordered_map<QString, Slot> m_slots;
    QStringList m_order;
    quint64 m_nextSerial = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora
