#pragma once

#include "data/pipeline/driver_script_api.h"
#include "data/sources/data_event_bus.h"

#include <QHash>

#include <functional>

namespace velmora::data {

class DataDriverEngine;
class DataPipeline;
class DataSourceManager;
struct GraphicBindingRecord;

// What a binding's graphic receives for one change: the value after the
// filter chain, and the filter script's output when the binding has one.
struct BridgeOutput
{
    QString graphicId;
    QString tagId;
    QJsonValue value;
    QJsonValue filtered{QJsonValue::Undefined};
    QString quality;
};

// Feeds every tag change of the running page through the filter chain, the
// filter script and the driver script of each binding that follows the tag
// or its source. Change detection is per binding: two graphics on one tag
// keep their own filters and memories.
class DataPipelineBridge
{
public:
    struct Options
    {
        DataSourceManager &manager;
        DataPipeline &pipeline;
        DataDriverEngine &engine;
        DriverScriptAPI::Services api;
        std::function<void(const BridgeOutput &)> onOutput;
    };

    explicit DataPipelineBridge(Options options);
    ~DataPipelineBridge();

    void start();
    void stop();
    bool started() const { return static_cast<bool>(m_removeHandler); }

    void handle(const TagChange &change);

private:
    void index();
    QList<qsizetype> bindingsOf(const TagChange &change) const;

    Options m_options;
    std::function<void()> m_removeHandler;
    bool m_indexed = false;
    QHash<QString, QList<qsizetype>> m_byTag;
    QHash<QString, QList<qsizetype>> m_bySource;
    struct LastRaw
    {
        QJsonValue value;
        QString quality;
    };
    QHash<QString, LastRaw> m_lastRaw; // by binding
};

} // namespace velmora::data
