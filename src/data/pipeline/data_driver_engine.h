#pragma once

#include "core/base/clock.h"
#include "data/pipeline/data_script_runner.h"
#include "data/pipeline/driver_script_api.h"

#include <QHash>

#include <map>
#include <optional>

namespace velmora::data {

struct DriverDefinition
{
    QString id;
    QString name;
    bool enabled = true;
    int priority = 0;
    QString script;
};

struct DriverAction
{
    QString type; // "setProperty", "setStyle", "setAnimation", "triggerAction"
    QString target;
    QJsonValue value;
};

struct DriverExecution
{
    QJsonValue value;
    QList<DriverAction> actions;
    QJsonObject alarm; // empty when none
    QString quality;
};

// Per-graphic driver scripts, at most one run per 100 ms per graphic, and the
// ordered driver definitions. A run asked for inside the 100 ms is not lost:
// the last one asked for runs when the window ends, so a burst always ends
// with its last value shown.
class DataDriverEngine
{
public:
    static constexpr qint64 THROTTLE_MS = 100;
    using RunDone = std::function<void(const std::optional<DriverScriptAPI::Record> &)>;

    DataDriverEngine(Clock &clock, DataScriptRunner *scripts);
    ~DataDriverEngine();

    void registerRuntimeDriver(const QString &graphicId, const QString &script, int priority = 0);
    void removeRuntimeDriver(const QString &graphicId);
    void setRuntimeDriverEnabled(const QString &graphicId, bool enabled);
    QString runtimeDriverScript(const QString &graphicId) const;
    // `done` gets the run's record, or nothing when there was no run (yet).
    void executeRuntimeDriver(DriverRun run, RunDone done = {});
    std::optional<DriverScriptAPI::Record> getScriptOutput(const QString &graphicId) const;

    void registerDriver(const DriverDefinition &definition);
    void removeDriver(const QString &id);
    QList<DriverDefinition> getDrivers() const { return m_definitions; }
    void setDriverEnabled(const QString &id, bool enabled);
    DriverExecution execute(const QJsonValue &value, const QJsonObject &context = {});

    void clear();

private:
    struct RuntimeDriver
    {
        QString script;
        int priority = 0;
        bool enabled = true;
    };
    struct Throttle
    {
        qint64 lastRunMs = -1;
        std::optional<DriverRun> trailing;
        RunDone trailingDone;
        Clock::TimerId timer = 0;
    };

    std::optional<DriverScriptAPI::Record> runNow(const DriverRun &run);
    void runTrailing(const QString &graphicId);

    Clock &m_clock;
    DataScriptRunner *m_scripts;
    QHash<QString, RuntimeDriver> m_drivers;
    QHash<QString, Throttle> m_throttles;
    QHash<QString, DriverScriptAPI::Record> m_outputs;
    QList<DriverDefinition> m_definitions;
};

} // namespace velmora::data
