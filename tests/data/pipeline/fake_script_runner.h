/*
 * Stands in for the script engine behind the data pipeline: filter scripts run as functions the
 * test has put in a map, and driver runs are stored without running anything. Counters and records
 * are public so that a test can read them afterwards.
 */
#pragma once

#include "data/pipeline/data_script_runner.h"

#include <QList>

#include <functional>

namespace velmora::testing {

// Filters are C++ functions picked by the script text; driver runs are recorded.
class FakeScriptRunner : public data::DataScriptRunner
{
public:
    using Filter = std::function<Result<QJsonValue>(const QJsonValue &data, const QJsonObject &res)>;

    Result<QJsonValue> runFilter(const QString &script, const QJsonValue &data, const QJsonObject &res) override
    {
        ++filterRuns;
        const auto it = filters.find(script);
        // An unregistered script hands its data back unchanged. Looking up with find matters,
        // since operator[] would insert an empty function and calling that throws.
        if (it == filters.end())
            return data;
        return it->second(data, res);
    }
    Status runDriver(const QString &script, const data::DriverRun &run) override
    {
        driverRuns.append({script, run});
        return Status();
    }
    Status compile(const QString &script) override
    {
        // A script is refused when its text contains "syntax error"; other text compiles.
        return script.contains(QLatin1String("syntax error")) ? Status::failure(QStringLiteral("SyntaxError"))
                                                              : Status();
    }

    std::map<QString, Filter> filters;
    int filterRuns = 0;
    QList<QPair<QString, data::DriverRun>> driverRuns;
};

} // namespace velmora::testing
