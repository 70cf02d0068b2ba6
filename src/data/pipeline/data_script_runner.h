#pragma once

#include "core/base/result.h"

#include <QJsonObject>
#include <QJsonValue>

namespace velmora::data {

class DriverScriptAPI;

// The binding a driver script serves: its `context`, `graphic` and `data`.
struct DriverRun
{
    QString graphicId;
    QString graphicName;
    QString graphicType;
    QString tagId;
    QString tagName;
    QJsonValue data;
    std::shared_ptr<DriverScriptAPI> api;
};

// User code of the live-data layer, run by the script engine in its sandbox.
// The data layer sees only this; the engine is wired in above it.
class DataScriptRunner
{
public:
    virtual ~DataScriptRunner() = default;
    // A filter script: "function filter(data, res) {...}" or a body over `value`, `data`, `res`.
    virtual Result<QJsonValue> runFilter(const QString &script, const QJsonValue &data, const QJsonObject &res) = 0;
    // A driver script body over `data`, `allData`, `graphic`, `context` and `api`.
    virtual Status runDriver(const QString &script, const DriverRun &run) = 0;
    // Whether the script compiles; the error when it does not.
    virtual Status compile(const QString &script) = 0;
    // The page stopped: timers its driver scripts started end here.
    virtual void pageStopped() {}
};

} // namespace velmora::data
