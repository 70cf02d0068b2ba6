#pragma once

#include "core/base/clock.h"
#include "core/base/result.h"
#include "data/sources/data_event_bus.h"
#include "data/sources/data_source_driver.h"

#include <QHash>

namespace velmora::data {

struct SimulationStep
{
    QString id;
    qint64 delay = 0; // ms
    QString action;   // "setTagValue", "triggerAlarm", "acknowledgeAlarm", "executeScript"
    QJsonObject params;
};

struct SimulationScenario
{
    QString id;
    QString name;
    QList<SimulationStep> steps;
    bool loop = false;
    double speed = 1;
    QString status = QStringLiteral("idle"); // "running", "paused", "completed"
};

// Plays scenarios of timed steps onto the data event bus: tag values, alarms
// and user scripts.
class SimulationEngine
{
public:
    // Runs a user script in the sandbox; the error when it fails.
    using ScriptRunner = std::function<Status(const QString &script)>;

    SimulationEngine(DataEventBus &bus, Clock &clock, ScriptRunner runScript = {});
    ~SimulationEngine();

    void registerScenario(SimulationScenario scenario);
    void removeScenario(const QString &id);
    std::optional<SimulationScenario> scenario(const QString &id) const;

    Status start(const QString &id);
    void pause();
    void resume();
    void stop();
    void setSpeed(double speed);
    // {isRunning, isPaused, currentStep, elapsedTime, activeScenarioId}
    QJsonObject getStatus() const;

private:
    void scheduleStep();
    void runStep(const SimulationStep &step);
    SimulationScenario *active();

    DataEventBus &m_bus;
    Clock &m_clock;
    ScriptRunner m_runScript;
    QHash<QString, SimulationScenario> m_scenarios;
    QString m_activeId;
    SingleTimer m_timer;
    int m_stepIndex = 0;
    bool m_running = false;
    bool m_paused = false;
    qint64 m_startMs = 0;
    qint64 m_pausedAtMs = 0;
    qint64 m_pausedTotalMs = 0;
};

} // namespace velmora::data
