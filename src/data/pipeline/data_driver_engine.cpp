/*
 * Runs two kinds of driver scripts through the same script runner. Runtime drivers belong to one
 * graphic and pass through a throttle, which runs a script at once or keeps the newest request for
 * a clock timer that later re-enters the same path. Driver definitions form a list sorted by
 * priority, and execute sends one value through it, collecting actions, quality and an alarm on
 * the way. Successful runtime runs leave their record in m_outputs for later reading.
 */
#include "data/pipeline/data_driver_engine.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>

namespace velmora::data {

DataDriverEngine::DataDriverEngine(Clock &clock, DataScriptRunner *scripts) : m_clock(clock), m_scripts(scripts) {}

DataDriverEngine::~DataDriverEngine()
{
    // Pending timers hold a pointer to this object, so they must be cancelled before it goes away.
    clear();
}

void DataDriverEngine::registerRuntimeDriver(const QString &graphicId, const QString &script, int priority)
{
    // Registering a graphic again replaces its script and switches the driver back on, even if it
    // was disabled before.
    m_drivers.insert(graphicId, RuntimeDriver{script, priority, true});
}

void DataDriverEngine::removeRuntimeDriver(const QString &graphicId)
{
    m_drivers.remove(graphicId);
}

void DataDriverEngine::setRuntimeDriverEnabled(const QString &graphicId, bool enabled)
{
    const auto it = m_drivers.find(graphicId);
    if (it != m_drivers.end())
        it->enabled = enabled;
}

QString DataDriverEngine::runtimeDriverScript(const QString &graphicId) const
{
    // An unknown graphic yields a default entry and so an empty script, which lets callers compare
    // scripts without a separate lookup.
    return m_drivers.value(graphicId).script;
}

void DataDriverEngine::executeRuntimeDriver(DriverRun run, RunDone done)
{
    const auto driver = m_drivers.constFind(run.graphicId);
    if (driver == m_drivers.cend() || !driver->enabled || driver->script.isEmpty()) {
        if (done)
            done(std::nullopt);
        return;
    }
    // The first request creates the entry with lastRunMs at -1, which means no run yet and lets
    // that request through.
    Throttle &throttle = m_throttles[run.graphicId];
    const qint64 now = m_clock.monotonicMs();
    if (throttle.lastRunMs >= 0 && now - throttle.lastRunMs < THROTTLE_MS) {
        // Inside the window: this becomes the run at its end, replacing an earlier waiting one.
        if (throttle.trailingDone)
            throttle.trailingDone(std::nullopt);
        throttle.trailing = std::move(run);
        throttle.trailingDone = std::move(done);
        if (throttle.timer == 0) {
            // The id is read from the stored request because run has already been moved from.
            const QString graphicId = throttle.trailing->graphicId;
            // The timer covers only the rest of the window: with a run at 1000 and a request at
            // 1030 it waits 70 ms. A request at 1060 replaces the waiting one but keeps this
            // timer.
            throttle.timer = m_clock.schedule(throttle.lastRunMs + THROTTLE_MS - now,
                                              [this, graphicId] { runTrailing(graphicId); });
        }
        return;
    }
    // The window opens before the script runs, so a failing script uses up its slot as well.
    throttle.lastRunMs = now;
    const auto output = runNow(run);
    if (done)
        done(output);
}

void DataDriverEngine::runTrailing(const QString &graphicId)
{
    const auto it = m_throttles.find(graphicId);
    if (it == m_throttles.end())
        return;
    // Zero marks the timer as spent, so a request that still falls inside the window can schedule
    // a new one.
    it->timer = 0;
    // The waiting request is moved out first, because executeRuntimeDriver works on this same
    // entry. Going through it again also repeats the driver check, so a driver disabled while the
    // request waited ends in nullopt.
    std::optional<DriverRun> run = std::exchange(it->trailing, std::nullopt);
    RunDone done = std::exchange(it->trailingDone, {});
    if (run)
        executeRuntimeDriver(std::move(*run), std::move(done));
}

std::optional<DriverScriptAPI::Record> DataDriverEngine::runNow(const DriverRun &run)
{
    if (!m_scripts)
        return std::nullopt;
    const Status status = m_scripts->runDriver(m_drivers.value(run.graphicId).script, run);
    if (!status.ok()) {
        qWarning().noquote()
            << QStringLiteral("[DataDriverEngine] Runtime driver error for graphic \"%1\":").arg(run.graphicId)
            << status.error();
        // The record of the last successful run stays in m_outputs after a failure.
        return std::nullopt;
    }
    DriverScriptAPI::Record record = run.api ? run.api->record() : DriverScriptAPI::Record{};
    m_outputs.insert(run.graphicId, record);
    return record;
}

std::optional<DriverScriptAPI::Record> DataDriverEngine::getScriptOutput(const QString &graphicId) const
{
    const auto it = m_outputs.constFind(graphicId);
    return it == m_outputs.cend() ? std::nullopt : std::optional<DriverScriptAPI::Record>(*it);
}

void DataDriverEngine::registerDriver(const DriverDefinition &definition)
{
    // Removing the old entry first keeps ids unique; a definition registered again goes behind
    // others of equal priority.
    removeDriver(definition.id);
    m_definitions.append(definition);
    // Lower priorities run first and equal ones keep their order: 5, 1, 5 becomes 1, 5, 5 with the
    // two fives as they were registered.
    std::stable_sort(m_definitions.begin(), m_definitions.end(),
                     [](const DriverDefinition &a, const DriverDefinition &b) { return a.priority < b.priority; });
}

void DataDriverEngine::removeDriver(const QString &id)
{
    m_definitions.removeIf([&id](const DriverDefinition &definition) { return definition.id == id; });
}

void DataDriverEngine::setDriverEnabled(const QString &id, bool enabled)
{
    for (DriverDefinition &definition : m_definitions) {
        if (definition.id == id)
            definition.enabled = enabled;
    }
}

DriverExecution DataDriverEngine::execute(const QJsonValue &value, const QJsonObject &context)
{
    DriverExecution execution{value, {}, {}, QStringLiteral("good")};
    if (!m_scripts)
        return execution;
    for (const DriverDefinition &definition : std::as_const(m_definitions)) {
        if (!definition.enabled)
            continue;
        const Status compiled = m_scripts->compile(definition.script);
        if (!compiled.ok()) {
            qWarning().noquote() << "[DataDriverEngine] Script validation failed:" << compiled.error();
            continue;
        }
        // Each driver receives the value left by the one before it, and one that fails to compile
        // or run is skipped without changing that value.
        const Result<QJsonValue> ran = m_scripts->runFilter(definition.script, execution.value, context);
        if (!ran.ok()) {
            qWarning().noquote()
                << QStringLiteral("[DataDriverEngine] Driver \"%1\" execution error:").arg(definition.name)
                << ran.error();
            continue;
        }
        // A result that is not an object turns into an empty one, so such a driver contributes
        // nothing.
        const QJsonObject result = ran.value().toObject();
        // A missing key keeps the current value, while an explicit null replaces it.
        if (result.contains(QLatin1String("value")) && !result.value(QLatin1String("value")).isUndefined())
            execution.value = result.value(QLatin1String("value"));
        // Each entry becomes one action, so properties of {"fill": "red"} give setProperty with
        // target fill and value red.
        const auto actionsOf = [&](const char *key, const QString &type) {
            const QJsonObject entries = result.value(QLatin1String(key)).toObject();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                execution.actions.append(DriverAction{type, it.key(), it.value()});
        };
        actionsOf("properties", QStringLiteral("setProperty"));
        actionsOf("styles", QStringLiteral("setStyle"));
        const QString animation = result.value(QLatin1String("animation")).toString();
        if (!animation.isEmpty() && animation != QLatin1String("none"))
            execution.actions.append(DriverAction{QStringLiteral("setAnimation"), animation, true});
        const QJsonObject trigger = result.value(QLatin1String("triggerAction")).toObject();
        if (!trigger.isEmpty()) {
            execution.actions.append(DriverAction{QStringLiteral("triggerAction"),
                                                  trigger.value(QLatin1String("target")).toString(),
                                                  trigger.value(QLatin1String("payload"))});
        }
        // Quality and alarm are overwritten rather than merged, so the last driver that sets one
        // decides.
        if (result.value(QLatin1String("quality")).isString())
            execution.quality = result.value(QLatin1String("quality")).toString();
        const QJsonObject alarm = result.value(QLatin1String("alarm")).toObject();
        if (!alarm.isEmpty()) {
            const qint64 now = m_clock.nowMs();
            execution.alarm = {{QStringLiteral("id"), QStringLiteral("alarm-%1").arg(now)},
                               {QStringLiteral("message"), alarm.value(QLatin1String("message"))},
                               {QStringLiteral("severity"), alarm.value(QLatin1String("level"))},
                               {QStringLiteral("timestamp"), double(now)},
                               {QStringLiteral("acknowledged"), false}};
        }
    }
    return execution;
}

void DataDriverEngine::clear()
{
    for (Throttle &throttle : m_throttles) {
        if (throttle.timer != 0)
            m_clock.cancel(throttle.timer);
    }
    m_throttles.clear();
    m_drivers.clear();
    m_outputs.clear();
    m_definitions.clear();
}

} // namespace velmora::data
