/*
 * Carries tag changes from the data source manager to the graphics bound to them. Each change is
 * matched to bindings, sent once through the shared filter chain, then handled per binding: filter
 * script, change check, output callback and finally the throttled driver script. The lookup tables
 * hold positions in the manager's binding list, so they fit only as long as that list stays the
 * same; stop followed by start has them rebuilt at the next change.
 */
#include "data/pipeline/data_pipeline_bridge.h"

#include "data/manager/data_source_manager.h"
#include "data/pipeline/data_driver_engine.h"
#include "data/pipeline/data_pipeline.h"

#include <QDebug>

#include <algorithm>

namespace velmora::data {

namespace {

QString bindingKey(const GraphicBindingRecord &binding, const QString &tagId)
{
    // The separator keeps pairs apart: without it, graphic "a" with tag "bc" and graphic "ab" with
    // tag "c" would share one key.
    return binding.graphicId + QChar(0x1f) + tagId;
}

} // namespace

DataPipelineBridge::DataPipelineBridge(Options options) : m_options(std::move(options)) {}

DataPipelineBridge::~DataPipelineBridge()
{
    // The registered handler captures this object, so it has to be removed before destruction.
    stop();
}

void DataPipelineBridge::start()
{
    // A second start without stop does nothing, otherwise each change would be handled twice.
    if (m_removeHandler)
        return;
    m_indexed = false;
    m_removeHandler = m_options.manager.onTagValueChanged([this](const TagChange &change) { handle(change); });
}

void DataPipelineBridge::stop()
{
    if (m_removeHandler)
        m_removeHandler();
    m_removeHandler = nullptr;
    // Forgetting the last values lets the first value after a restart through even if it equals
    // the one before.
    m_lastRaw.clear();
}

void DataPipelineBridge::index()
{
    m_byTag.clear();
    m_bySource.clear();
    m_indexed = true;
    const QList<GraphicBindingRecord> &bindings = m_options.manager.getBindings();
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const GraphicBindingRecord &binding = bindings.at(i);
        m_byTag[binding.tagId].append(i);
        // A binding without a source is filed under its tag id, so a change whose source id is
        // that tag id finds it too.
        if (!binding.dataSourceId.isEmpty())
            m_bySource[binding.dataSourceId].append(i);
        else if (!binding.tagId.isEmpty())
            m_bySource[binding.tagId].append(i);
    }
}

QList<qsizetype> DataPipelineBridge::bindingsOf(const TagChange &change) const
{
    QList<qsizetype> found = m_byTag.value(change.tagId);
    const auto addSource = [&](const QString &sourceId) {
        if (sourceId.isEmpty())
            return;
        const auto it = m_bySource.constFind(sourceId);
        if (it != m_bySource.cend())
            found.append(*it);
    };
    addSource(change.sourceId);
    const VariableRecord *variable = m_options.manager.getVariableMeta(change.tagId);
    // The variable's own source is added only when it differs from the one already looked up.
    if (variable && variable->dataSourceId != change.sourceId)
        addSource(variable->dataSourceId);
    // Each record once, in record order.
    std::sort(found.begin(), found.end());
    // A binding found by both tag and source appears twice, and std::unique drops only neighbours,
    // hence the sort: 2, 0, 2 becomes 0, 2.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void DataPipelineBridge::handle(const TagChange &change)
{
    // Indexed at the first change: the bridge may start before the page's bindings are loaded.
    if (!m_indexed)
        index();
    // Changes without a binding leave before the chain, so they neither cost a run nor alter the
    // deadband memory.
    const QList<qsizetype> matches = bindingsOf(change);
    if (matches.isEmpty())
        return;
    DataPipeline &pipeline = m_options.pipeline;
    QJsonValue value = change.value;
    if (pipeline.hasActiveChain()) {
        const ChainResult chain = pipeline.executeChain(change.value, change.tagId);
        // A chain stopped by an error drops the whole change, and the graphics keep what they last
        // received.
        if (!chain.success)
            return;
        value = chain.output;
    }
    const VariableRecord *variable = m_options.manager.getVariableMeta(change.tagId);
    const QList<GraphicBindingRecord> &bindings = m_options.manager.getBindings();
    for (const qsizetype index : matches) {
        const GraphicBindingRecord &binding = bindings.at(index);
        const QString key = bindingKey(binding, change.tagId);
        BridgeOutput output{binding.graphicId, change.tagId, value, QJsonValue::Undefined, change.quality};
        bool changed = false;
        if (!binding.filterScript.isEmpty()) {
            // Registered on first use and again when the binding's script text differs.
            if (pipeline.filterScript(key) != binding.filterScript)
                pipeline.registerFilterScript(key, binding.filterScript);
            FilterOutcome filtered = pipeline.executeFilterWithChangeDetection(
                {value, change.tagId, change.quality, variable, key});
            output.filtered = std::move(filtered.result);
            changed = filtered.changed;
        }
        // A value the chain (a deadband) or the filter left as it was reaches nothing.
        auto last = m_lastRaw.find(key);
        // Skipping needs all three: no new filter result, the same value after the chain and the
        // same quality. A deadband turning 10.4 back into 10 ends here, while a change of quality
        // alone goes on.
        if (!changed && last != m_lastRaw.end() && TagCache::sameValue(last->value, value)
            && last->quality == change.quality)
            continue;
        if (last == m_lastRaw.end())
            m_lastRaw.insert(key, LastRaw{value, change.quality});
        else
            *last = LastRaw{value, change.quality};
        if (m_options.onOutput)
            m_options.onOutput(output);
        if (binding.driverScript.isEmpty())
            continue;
        DataDriverEngine &engine = m_options.engine;
        if (engine.runtimeDriverScript(binding.graphicId) != binding.driverScript)
            engine.registerRuntimeDriver(binding.graphicId, binding.driverScript);
        // Without a filter script the driver receives an empty object, not the raw value.
        const QJsonValue data = output.filtered.isUndefined() ? QJsonValue(QJsonObject()) : output.filtered;
        // Each request gets its own DriverScriptAPI, so records of different runs stay apart.
        // Shared ownership keeps it alive while the engine holds the request back until its window
        // ends.
        engine.executeRuntimeDriver(DriverRun{binding.graphicId, binding.graphicName, binding.graphicType, change.tagId,
                                              variable ? variable->name() : change.tagId, data,
                                              std::make_shared<DriverScriptAPI>(binding.graphicId, m_options.api)});
    }
}

} // namespace velmora::data
