#pragma once

#include "data/pipeline/data_script_runner.h"
#include "data/sources/data_source_driver.h"

#include <QHash>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace velmora {
class Clock;
}

namespace velmora::data {

struct VariableRecord;

// A step of the filter chain as the user configures it.
struct FilterDefinition
{
    QString id; // given at registration
    QString name;
    bool enabled = true;
    double order = 0;
    QJsonObject config; // {type, jsonPath | targetType | scale, offset | threshold | precision, formatType | script}
};

struct ChainStep
{
    QString filterId;
    QJsonValue input;
    QJsonValue output;
    double duration = 0; // ms
    bool success = true;
    QString error;
};

struct ChainResult
{
    QJsonValue input;
    QJsonValue output;
    bool success = true;
    QString error;
    std::vector<ChainStep> filters;
};

// One value through a filter script. `key` names whose filter and memory it
// is (a binding: graphic and tag); the tag id when empty.
struct FilterInput
{
    QJsonValue rawValue;
    QString tagId;
    QString quality = quality::GOOD;
    const VariableRecord *variable = nullptr;
    QString key;

    const QString &memoryKey() const { return key.isEmpty() ? tagId : key; }
};

struct FilterOutcome
{
    QJsonValue result;
    bool changed = true;
};

// Filter scripts with their last outputs and change detection, and the
// configurable filter chain (field extraction, conversion, scaling,
// deadband, formatting, custom scripts).
class DataPipeline
{
public:
    struct ErrorConfig
    {
        QString strategy = QStringLiteral("stop"); // "stop", "defaultValue", anything else goes on
        QJsonValue defaultValue{QJsonValue::Undefined};
    };

    DataPipeline(Clock &clock, DataScriptRunner *scripts);
    ~DataPipeline();

    void registerFilterScript(const QString &key, const QString &script);
    void removeFilterScript(const QString &key);
    QString filterScript(const QString &key) const { return m_filterScripts.value(key); }

    QJsonValue executeFilter(const FilterInput &input);
    FilterOutcome executeFilterWithChangeDetection(const FilterInput &input);
    bool isChanged(const QString &key, const QJsonValue &next) const;
    bool shouldUpdate(const QString &key, const QJsonValue &next) const { return isChanged(key, next); }
    QJsonValue getLastGraphicData(const QString &key) const { return m_lastOutputs.value(key, QJsonValue::Undefined); }

    QString registerFilter(FilterDefinition definition);
    void removeFilter(const QString &id);
    QList<FilterDefinition> getFilters() const;
    void setFilterEnabled(const QString &id, bool enabled);
    void moveFilter(const QString &id, int newOrder);
    bool hasActiveChain() const;
    ChainResult executeChain(const QJsonValue &rawValue, const QString &tagId = {});
    void configureError(const std::optional<QString> &strategy, const std::optional<QJsonValue> &defaultValue);

    void clear();

private:
    struct Filter;
    Result<QJsonValue> runStep(const Filter &filter, const QJsonValue &input, const QString &tagId);
    void sortChain();

    Clock &m_clock;
    DataScriptRunner *m_scripts;
    QHash<QString, QString> m_filterScripts;
    QHash<QString, QJsonValue> m_lastOutputs;
    std::vector<std::unique_ptr<Filter>> m_chain;
    ErrorConfig m_error;
    QHash<QString, double> m_deadband; // last deadband output by tag
};

} // namespace velmora::data
