/*
 * Plays one scenario at a time as a chain of timer shots: scheduleStep() arms the timer for the
 * current step, and its callback runs the step, advances the index, announces the change and calls
 * scheduleStep() again. The scenario being played is held by id in m_activeId, and its stored
 * status follows the run from start to stop. Elapsed time is measured on the monotonic clock,
 * while tag changes are stamped with nowMs().
 */
#include "data/sources/simulation_engine.h"

#include <QDebug>

namespace velmora::data {

SimulationEngine::SimulationEngine(DataEventBus &bus, Clock &clock, ScriptRunner runScript) :
    m_bus(bus),
    m_clock(clock),
    m_runScript(std::move(runScript)),
    m_timer(clock)
{
}

SimulationEngine::~SimulationEngine() = default;

void SimulationEngine::registerScenario(SimulationScenario scenario)
{
    // Whatever status the caller filled in is overwritten, and a scenario already stored under
    // this id is replaced.
    scenario.status = QStringLiteral("idle");
    const QString id = scenario.id;
    m_scenarios.insert(id, std::move(scenario));
}

void SimulationEngine::removeScenario(const QString &id)
{
    // Stopped before the removal, because stop() looks the scenario up to announce its end.
    if (id == m_activeId)
        stop();
    m_scenarios.remove(id);
}

std::optional<SimulationScenario> SimulationEngine::scenario(const QString &id) const
{
    const auto it = m_scenarios.constFind(id);
    return it == m_scenarios.cend() ? std::nullopt : std::optional<SimulationScenario>(*it);
}

// Looks the scenario up by id on each call. The pointer must not be kept, since registering or
// removing scenarios can move or delete the entry in the hash.
SimulationScenario *SimulationEngine::active()
{
    const auto it = m_scenarios.find(m_activeId);
    return it == m_scenarios.end() ? nullptr : &*it;
}

Status SimulationEngine::start(const QString &id)
{
    // Checked before anything is stopped, so an unknown id leaves the current run untouched.
    if (!m_scenarios.contains(id))
        return Status::failure(QStringLiteral("Scenario not found: ") + id);
    // A paused run counts as running as well, so it is also ended properly before the new one
    // begins.
    if (m_running)
        stop();
    m_activeId = id;
    m_stepIndex = 0;
    m_startMs = m_clock.monotonicMs();
    m_pausedTotalMs = 0;
    m_running = true;
    m_paused = false;
    SimulationScenario *scenario = active();
    scenario->status = QStringLiteral("running");
    m_bus.emitEvent(QStringLiteral("simulationStarted"),
                    {{QStringLiteral("scenarioId"), id}, {QStringLiteral("name"), scenario->name}});
    scheduleStep();
    return Status();
}

void SimulationEngine::scheduleStep()
{
    SimulationScenario *scenario = active();
    // Ends the chain when the step that just ran, or a listener to its events, has stopped the
    // engine.
    if (!scenario || !m_running)
        return;
    if (m_stepIndex >= scenario->steps.size()) {
        // An empty scenario stops even when it loops, as there is no step 0 to read below.
        if (!scenario->loop || scenario->steps.isEmpty()) {
            stop();
            return;
        }
        // Each pass of a loop restarts the elapsed time along with the index.
        m_stepIndex = 0;
        m_startMs = m_clock.monotonicMs();
        m_pausedTotalMs = 0;
    }
    // The timer callback gets its own copy of the step, so it does not depend on the scenario
    // staying in the hash until it fires.
    const SimulationStep step = scenario->steps.at(m_stepIndex);
    const double speed = scenario->speed > 0 ? scenario->speed : 1;
    // A delay of 1000 ms at speed 2 waits 500 ms. A speed of zero or less counts as 1, which also
    // avoids dividing by zero.
    m_timer.start(qint64(double(step.delay) / speed), [this, step] {
        runStep(step);
        // Advanced before the event, so stepIndex names the step that comes next while stepId
        // names the one just run: after the first step they are 1 and the first step's id.
        ++m_stepIndex;
        m_bus.emitEvent(QStringLiteral("simulationStepChanged"), {{QStringLiteral("scenarioId"), m_activeId},
                                                                  {QStringLiteral("stepIndex"), m_stepIndex},
                                                                  {QStringLiteral("stepId"), step.id}});
        scheduleStep();
    });
}

void SimulationEngine::runStep(const SimulationStep &step)
{
    const QJsonObject &p = step.params;
    if (step.action == QLatin1String("setTagValue")) {
        const QJsonValue value = p.value(QLatin1String("value"));
        // Only a missing value is refused here; a JSON null is sent on as the tag's value.
        if (p.value(QLatin1String("tagId")).toString().isEmpty() || value.isUndefined())
            return;
        m_bus.emitTagChange(TagChange{p.value(QLatin1String("tagId")).toString(), value, QJsonValue::Undefined,
                                      p.value(QLatin1String("quality")).toString(quality::GOOD),
                                      QStringLiteral("simulation:") + m_activeId, m_clock.nowMs()});
    } else if (step.action == QLatin1String("triggerAlarm")) {
        m_bus.emitEvent(QStringLiteral("alarmTriggered"),
                        {{QStringLiteral("definitionId"), p.value(QLatin1String("alarmId"))},
                         {QStringLiteral("tagId"), p.value(QLatin1String("tagId"))},
                         {QStringLiteral("value"), p.value(QLatin1String("value"))},
                         {QStringLiteral("level"), p.value(QLatin1String("level")).toString(QStringLiteral("warning"))},
                         {QStringLiteral("message"), p.value(QLatin1String("message")).toString()}});
    } else if (step.action == QLatin1String("acknowledgeAlarm")) {
        m_bus.emitEvent(QStringLiteral("alarmAcknowledged"),
                        {{QStringLiteral("alarmId"), p.value(QLatin1String("alarmId"))}});
    } else if (step.action == QLatin1String("executeScript") && m_runScript) {
        // A failing script is logged and the scenario goes on with its next step.
        const Status ran = m_runScript(p.value(QLatin1String("script")).toString());
        if (!ran.ok())
            qWarning().noquote() << "[SimulationEngine] Script error:" << ran.error();
    }
}

void SimulationEngine::pause()
{
    if (!m_running || m_paused)
        return;
    // m_running stays true during a pause; m_paused alone tells the two states apart.
    m_timer.stop();
    m_pausedAtMs = m_clock.monotonicMs();
    m_paused = true;
    m_bus.emitEvent(QStringLiteral("simulationPaused"), {{QStringLiteral("scenarioId"), m_activeId}});
    if (SimulationScenario *scenario = active())
        scenario->status = QStringLiteral("paused");
}

void SimulationEngine::resume()
{
    if (!m_paused)
        return;
    // Pauses add up over the run, so that getStatus() can subtract them all from the elapsed time.
    m_pausedTotalMs += m_clock.monotonicMs() - m_pausedAtMs;
    m_paused = false;
    if (SimulationScenario *scenario = active())
        scenario->status = QStringLiteral("running");
    // The interrupted step is armed again with its full delay: one of 1000 ms paused after 400 ms
    // waits another 1000 ms.
    scheduleStep();
}

void SimulationEngine::stop()
{
    m_timer.stop();
    // Remembered before the flag is cleared, so that stopping an idle engine changes no status and
    // emits no event.
    const bool wasActive = m_running;
    m_running = false;
    m_paused = false;
    m_stepIndex = 0;
    if (SimulationScenario *scenario = active(); scenario && wasActive) {
        scenario->status = QStringLiteral("completed");
        m_bus.emitEvent(QStringLiteral("simulationStopped"), {{QStringLiteral("scenarioId"), m_activeId}});
    }
    // Cleared last, as active() and the event above still need the id.
    m_activeId.clear();
}

void SimulationEngine::setSpeed(double speed)
{
    // Takes effect when the next step is armed, not on the delay already running. The speed is
    // stored in the scenario, so later runs of it keep the new value.
    if (SimulationScenario *scenario = active())
        scenario->speed = speed;
}

QJsonObject SimulationEngine::getStatus() const
{
    // Started at 1000 with 300 ms of pauses, the elapsed time at 2000 is 700 ms. It reads 0 while
    // paused or stopped.
    const qint64 elapsed = m_running && !m_paused ? m_clock.monotonicMs() - m_startMs - m_pausedTotalMs : 0;
    return {{QStringLiteral("isRunning"), m_running},
            {QStringLiteral("isPaused"), m_paused},
            {QStringLiteral("currentStep"), m_stepIndex},
            {QStringLiteral("elapsedTime"), double(elapsed)},
            {QStringLiteral("activeScenarioId"), m_activeId}};
}

} // namespace velmora::data
