#pragma once

#include "data/pipeline/data_script_runner.h"

#include <memory>

namespace velmora {
class Clock;
class JsEngine;
class ScriptAPI;
class ScriptEngine;
} // namespace velmora

namespace velmora::data {

// The live-data layer's user code on the script engine: filters and driver
// scripts (with DriverScriptAPI as their `api`), syntax checks, and the
// expressions of expression sources. Timers that driver scripts start run
// until the page stops.
class ScriptEngineDataRunner final : public DataScriptRunner
{
public:
    ScriptEngineDataRunner(ScriptEngine &scripts, JsEngine &engine, Clock &clock);
    ~ScriptEngineDataRunner() override;

    Result<QJsonValue> runFilter(const QString &script, const QJsonValue &data, const QJsonObject &res) override;
    Status runDriver(const QString &script, const DriverRun &run) override;
    Status compile(const QString &script) override;
    void pageStopped() override;

    // An expression source's value, with its inputs (tag id -> value) as `val`.
    QJsonValue evaluateExpression(const QString &expression, const QJsonObject &inputs);
    // A binding's expression over one value as `val`; on an error the value itself.
    QJsonValue evaluateValueExpression(const QString &expression, const QJsonValue &val);

private:
    ScriptEngine &m_scripts;
    JsEngine &m_engine;
    Clock &m_clock;
    std::shared_ptr<ScriptAPI> m_timers; // holds the driver scripts' timers; made at the first run
};

} // namespace velmora::data
