/*
 * Plain value types that describe a script, the context of a run, its outcome and the records kept
 * about it. They hold data and almost no logic, so keeping related fields in step is up to the
 * code that fills them.
 */
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace velmora {

struct ScriptDefinition
{
    QString id;
    QString name;
    QString script;
    bool enabled = true;
    int maxRetries = 0;
    int timeout = 5000; // ms
};

struct ScriptContext
{
    QString graphicId;
    QVariantMap tagValues; // tag id -> value record with at least "quality"
    QString triggerType;

    // The keys repeat the field names as text, so renaming a field does not rename what readers of
    // the map look up.
    QVariantMap toVariant() const
    {
        return {{QStringLiteral("graphicId"), graphicId},
                {QStringLiteral("tagValues"), tagValues},
                {QStringLiteral("triggerType"), triggerType}};
    }
};

struct ApiCallRecord
{
    QString method; // "setGraphicProps", "writeTag", "triggerAlarm" or "log"
    QVariantList args;
    bool operator==(const ApiCallRecord &) const = default;
};

struct ExecutionResult
{
    bool success = false;
    QVariant output;
    QString error;
    double executionTime = 0; // ms
    QList<ApiCallRecord> apiCalls;
};

struct ExecutionRecord
{
    QString scriptId;
    QString scriptName;
    QString triggerType;
    qint64 startTime = 0;
    QString status; // "running", "success", "timeout", "error"
    int retryCount = 0;
    qint64 endTime = 0;
    // Starts empty, which tells a record without an outcome apart from a failed one, whose result
    // is present with success false.
    std::optional<ExecutionResult> result;
    QString error;
};

struct LogRecord
{
    QString id; // "<milliseconds>_<random base-36 text>"
    QString scriptId;
    QString scriptName;
    QString triggerType;
    qint64 startTime = 0;
    double executionTime = 0;
    bool success = false;
    QVariant output;
    QString error;
    QList<ApiCallRecord> apiCalls;
};

struct ValidationResult
{
    bool valid = false;
    QString error;
};

struct EventBinding
{
    QString scriptId;
    QString eventFullName;
    QString condition;
    // Empty until assigned; calling an empty std::function throws std::bad_function_call, so test
    // it first.
    std::function<void()> unsubscribe;
};

// The binding a driver script serves: its `context` inside the script.
struct DriverScriptContext
{
    QString tagId;
    QString tagName;
    QString graphicId;
    QString graphicName;
};

} // namespace velmora
