/*
 * Prepares raw tag values for display in two separate ways. Filter scripts are looked up by key,
 * and their last outputs are kept so that a new result can be compared with the previous one. The
 * filter chain is a sorted list of configured steps, where executeChain feeds the output of each
 * enabled step into the next through runStep and records what happened. Deadband values, kept by
 * tag, are the state that chain steps carry from one call to the next, and custom steps can read
 * them.
 */
#include "data/pipeline/data_pipeline.h"

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/graphics/json_path.h"
#include "data/pipeline/graphic_data.h"
#include "data/sources/json_text.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace velmora::data {

namespace {

enum class FilterType { FieldExtract, TypeConvert, ScaleTransform, Deadband, Format, Custom, PassThrough };

FilterType filterTypeOf(const QString &type)
{
    static const QHash<QString, FilterType> types{{QStringLiteral("fieldExtract"), FilterType::FieldExtract},
                                                  {QStringLiteral("typeConvert"), FilterType::TypeConvert},
                                                  {QStringLiteral("scaleTransform"), FilterType::ScaleTransform},
                                                  {QStringLiteral("deadband"), FilterType::Deadband},
                                                  {QStringLiteral("format"), FilterType::Format},
                                                  {QStringLiteral("custom"), FilterType::Custom}};
    // An unknown or missing type becomes PassThrough, so the step hands its input on unchanged.
    return types.value(type, FilterType::PassThrough);
}

// The script language's Number() for the values a filter meets.
std::optional<double> asNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isString()) {
        // Blank text counts as 0, as Number("") does; " 12 " gives 12, and "abc" falls through to
        // the empty result at the end.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0.0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
    }
    if (value.isNull())
        return 0.0;
    // Arrays, objects, undefined and unreadable text have no number; the caller picks the
    // substitute, NaN in type conversion and 0 in scaling.
    return std::nullopt;
}

QString asText(const QJsonValue &value)
{
    // Strings are returned as they are because JSON text would put quotes around them.
    return value.isString() ? value.toString() : QString::fromUtf8(jsonText(value));
}

} // namespace

// A chain filter with its settings read once at registration.
struct DataPipeline::Filter
{
    FilterDefinition definition;
    FilterType type = FilterType::PassThrough;
    QStringList path;
    QString targetType;
    double scale = 1;
    double offset = 0;
    std::optional<double> threshold;
    int precision = 2;
    QString formatType;
    QString script;

    explicit Filter(FilterDefinition d) : definition(std::move(d))
    {
        const QJsonObject &c = definition.config;
        type = filterTypeOf(c.value(QLatin1String("type")).toString());
        const QString jsonPath = c.value(QLatin1String("jsonPath")).toString();
        // An empty path stays an empty list, which makes field extraction return its whole input.
        if (!jsonPath.isEmpty())
            path = json_path::split(jsonPath);
        targetType = c.value(QLatin1String("targetType")).toString();
        // The defaults 1 and 0 make a scale step without settings leave numbers as they are.
        scale = c.value(QLatin1String("scale")).toDouble(1);
        offset = c.value(QLatin1String("offset")).toDouble(0);
        // A missing threshold stays empty instead of becoming a number, and the deadband step then
        // lets every value through.
        if (c.value(QLatin1String("threshold")).isDouble())
            threshold = c.value(QLatin1String("threshold")).toDouble();
        // Missing or fractional settings give 2 decimals; whole numbers are held to 0 to 20, so 25
        // becomes 20 and -1 becomes 0.
        precision = std::clamp(c.value(QLatin1String("precision")).toInt(2), 0, 20);
        formatType = c.value(QLatin1String("formatType")).toString();
        script = c.value(QLatin1String("script")).toString();
    }
};

DataPipeline::DataPipeline(Clock &clock, DataScriptRunner *scripts) : m_clock(clock), m_scripts(scripts) {}

// Defined here because destroying the unique_ptr elements needs the complete Filter type, which
// the header only declares.
DataPipeline::~DataPipeline() = default;

void DataPipeline::registerFilterScript(const QString &key, const QString &script)
{
    m_filterScripts.insert(key, script);
}

void DataPipeline::removeFilterScript(const QString &key)
{
    m_filterScripts.remove(key);
}

// Returns the script's object or a default point built from the raw value, and falls back to an
// earlier output when the script fails. Stored outputs are what change detection compares against.
QJsonValue DataPipeline::executeFilter(const FilterInput &input)
{
    const QString &key = input.memoryKey();
    const QString script = m_filterScripts.value(key);
    const qint64 now = m_clock.nowMs();
    if (script.isEmpty() || !m_scripts) {
        const QJsonValue point = graphic_data::defaultDataPoint(input.rawValue, input.tagId, input.quality,
                                                                input.variable, now);
        // The default point is remembered too, so change detection also works for keys without a
        // script.
        m_lastOutputs.insert(key, point);
        return point;
    }
    const Result<QJsonValue> result = m_scripts->runFilter(script, input.rawValue,
                                                           graphic_data::filterContext(input.tagId, input.quality,
                                                                                       input.variable));
    if (!result.ok()) {
        qWarning().noquote() << QStringLiteral("[DataPipeline] Filter script error for tag \"%1\":").arg(input.tagId)
                             << result.error();
        // A failing script repeats the last stored output, so the display keeps its state instead
        // of jumping to the raw value. With nothing stored, the default point is returned but not
        // remembered.
        const auto last = m_lastOutputs.constFind(key);
        if (last != m_lastOutputs.cend())
            return *last;
        return graphic_data::defaultDataPoint(input.rawValue, input.tagId, input.quality, input.variable, now);
    }
    // Records that are neither points nor lists (the editor's {number, text, color} form) pass
    // on to the driver script as they are; bare values become the default point.
    const QJsonValue &value = result.value();
    const QJsonValue output = value.isObject()
                                  ? value
                                  : QJsonValue(graphic_data::defaultDataPoint(input.rawValue, input.tagId,
                                                                              input.quality, input.variable, now));
    m_lastOutputs.insert(key, output);
    return output;
}

FilterOutcome DataPipeline::executeFilterWithChangeDetection(const FilterInput &input)
{
    // The previous output must be read before executeFilter, which overwrites the stored one;
    // reading it afterwards would compare the result with itself. On the first run it is
    // undefined.
    const QJsonValue previous = getLastGraphicData(input.memoryKey());
    QJsonValue result = executeFilter(input);
    const bool changed = graphic_data::differs(previous, result);
    return {std::move(result), changed};
}

bool DataPipeline::isChanged(const QString &key, const QJsonValue &next) const
{
    // Only compares and stores nothing, so asking repeatedly gives the same answer until a filter
    // runs for this key.
    return graphic_data::differs(getLastGraphicData(key), next);
}

QString DataPipeline::registerFilter(FilterDefinition definition)
{
    // The id is always a new one, whatever the caller put there, and is copied before the
    // definition is moved into the chain.
    definition.id = ids::uuidV4();
    const QString id = definition.id;
    m_chain.push_back(std::make_unique<Filter>(std::move(definition)));
    sortChain();
    return id;
}

void DataPipeline::sortChain()
{
    // Equal orders keep their present sequence. Since order is a double, a filter with 1.5 fits
    // between 1 and 2 without renumbering.
    std::stable_sort(m_chain.begin(), m_chain.end(),
                     [](const auto &a, const auto &b) { return a->definition.order < b->definition.order; });
}

void DataPipeline::removeFilter(const QString &id)
{
    std::erase_if(m_chain, [&id](const auto &filter) { return filter->definition.id == id; });
}

QList<FilterDefinition> DataPipeline::getFilters() const
{
    // The definitions are copies in running order, so editing them does not touch the chain.
    QList<FilterDefinition> definitions;
    for (const auto &filter : m_chain)
        definitions.append(filter->definition);
    return definitions;
}

void DataPipeline::setFilterEnabled(const QString &id, bool enabled)
{
    for (const auto &filter : m_chain) {
        if (filter->definition.id == id)
            filter->definition.enabled = enabled;
    }
}

void DataPipeline::moveFilter(const QString &id, int newOrder)
{
    const auto found = std::find_if(m_chain.begin(), m_chain.end(),
                                    [&id](const auto &filter) { return filter->definition.id == id; });
    if (found == m_chain.end())
        return;
    std::unique_ptr<Filter> moved = std::move(*found);
    m_chain.erase(found);
    // The position counts in the list without the moved filter. Moving A to 1 in A, B, C leaves B,
    // C and then gives B, A, C; a position of 9 is clamped to 2, the end.
    const int position = std::clamp(newOrder, 0, int(m_chain.size()));
    m_chain.insert(m_chain.begin() + position, std::move(moved));
    // Orders are rewritten to match the positions, otherwise the next registration would sort the
    // chain back to its old sequence.
    for (std::size_t i = 0; i < m_chain.size(); ++i)
        m_chain[i]->definition.order = double(i);
}

bool DataPipeline::hasActiveChain() const
{
    return std::any_of(m_chain.begin(), m_chain.end(), [](const auto &filter) { return filter->definition.enabled; });
}

// Computes one step. Only JSON parsing and custom scripts can report a failure; the other types
// answer unsuitable input with a substitute or with the input itself.
Result<QJsonValue> DataPipeline::runStep(const Filter &filter, const QJsonValue &input, const QString &tagId)
{
    switch (filter.type) {
    case FilterType::FieldExtract: {
        if (filter.path.isEmpty() || input.isNull() || input.isUndefined())
            return input;
        const QJsonValue found = json_path::get(input, filter.path);
        // A path that leads nowhere gives null, so later steps receive a real JSON value instead
        // of undefined.
        return found.isUndefined() ? QJsonValue(QJsonValue::Null) : found;
    }
    case FilterType::TypeConvert: {
        if (input.isNull() || input.isUndefined())
            return QJsonValue(QJsonValue::Null);
        if (filter.targetType == QLatin1String("number")) {
            const auto number = asNumber(input);
            return number ? QJsonValue(*number) : QJsonValue(std::nan(""));
        }
        if (filter.targetType == QLatin1String("string"))
            return QJsonValue(asText(input));
        if (filter.targetType == QLatin1String("boolean")) {
            // Follows the script language's truth rules: 0, NaN and "" are false, while "0",
            // arrays and objects are true.
            const bool truthy = input.isBool()     ? input.toBool()
                                : input.isDouble() ? (input.toDouble() != 0 && !std::isnan(input.toDouble()))
                                : input.isString() ? !input.toString().isEmpty()
                                                   : true;
            return QJsonValue(truthy);
        }
        // Only strings are parsed. Other input, like an unknown target type, falls through and is
        // returned unchanged.
        if (filter.targetType == QLatin1String("json") && input.isString()) {
            QString error;
            const auto parsed = parseJson(input.toString().toUtf8(), &error);
            if (!parsed)
                return Result<QJsonValue>::failure(error);
            return *parsed;
        }
        return input;
    }
    case FilterType::ScaleTransform: {
        const auto number = input.isDouble() ? std::optional<double>(input.toDouble()) : asNumber(input);
        // Input without a number counts as 0 and yields the offset alone. With scale 1.8 and
        // offset 32, 10 becomes 50 and "abc" becomes 32.
        return QJsonValue(number.value_or(0) * filter.scale + filter.offset);
    }
    case FilterType::Deadband: {
        if (!input.isDouble() || !filter.threshold)
            return input;
        const double value = input.toDouble();
        const auto last = m_deadband.constFind(tagId);
        // The comparison is with the last value let through, not the last input, so slow drift
        // adds up until it passes. With threshold 0.5 after 10, 10.4 returns 10, while 10.5 passes
        // and becomes the new reference.
        if (last != m_deadband.cend() && std::abs(value - *last) < *filter.threshold)
            return QJsonValue(*last);
        m_deadband.insert(tagId, value);
        return input;
    }
    case FilterType::Format: {
        if (!input.isDouble())
            return QJsonValue(asText(input));
        const double value = input.toDouble();
        // Percent expects a fraction: 0.256 with precision 1 becomes "25.6%". The result is text,
        // so a deadband after this step passes it through untouched.
        if (filter.formatType == QLatin1String("percent"))
            return QJsonValue(QString::number(value * 100, 'f', filter.precision) + u'%');
        if (filter.formatType == QLatin1String("currency"))
            return QJsonValue(QStringLiteral("¥") + QString::number(value, 'f', filter.precision));
        return QJsonValue(QString::number(value, 'f', filter.precision));
    }
    case FilterType::Custom: {
        if (filter.script.isEmpty() || !m_scripts)
            return input;
        // The script gets a copy of the deadband values by tag; what it writes there does not
        // reach m_deadband.
        QJsonObject memory;
        for (auto it = m_deadband.cbegin(); it != m_deadband.cend(); ++it)
            memory.insert(it.key(), it.value());
        const QJsonObject res{{QStringLiteral("tagId"), tagId},
                              {QStringLiteral("context"), QJsonObject{{QStringLiteral("_lastOutputs"), memory}}}};
        Result<QJsonValue> result = m_scripts->runFilter(filter.script, input, res);
        if (!result.ok())
            return result;
        // A script that returns nothing or null leaves the value as it was instead of blanking it.
        return result.value().isNull() || result.value().isUndefined() ? input : result.value();
    }
    case FilterType::PassThrough:
        break;
    }
    return input;
}

ChainResult DataPipeline::executeChain(const QJsonValue &rawValue, const QString &tagId)
{
    ChainResult chain{rawValue, rawValue, true, {}, {}};
    QJsonValue current = rawValue;
    for (const auto &filter : m_chain) {
        if (!filter->definition.enabled)
            continue;
        // Nanoseconds divided by 1e6 give the step's duration in milliseconds, so 2500000 is
        // recorded as 2.5.
        const qint64 started = m_clock.monotonicNs();
        Result<QJsonValue> step = runStep(*filter, current, tagId);
        ChainStep record{
            filter->definition.id, current, {}, double(m_clock.monotonicNs() - started) / 1e6, step.ok(), {}};
        if (step.ok()) {
            current = step.value();
            record.output = current;
            chain.filters.push_back(std::move(record));
            continue;
        }
        record.error = step.error();
        // The record of a failed step shows the value that went into it, even when a default value
        // then takes its place.
        record.output = current;
        chain.filters.push_back(std::move(record));
        // Stopping leaves out the remaining filters and returns the value that reached the failed
        // one. Under other strategies the chain goes on and success stays true, so failures show
        // only in the step records.
        if (m_error.strategy == QLatin1String("stop")) {
            chain.success = false;
            chain.error = step.error();
            chain.output = current;
            return chain;
        }
        // An undefined default means none was configured, and the next step then gets the failed
        // step's input.
        if (m_error.strategy == QLatin1String("defaultValue") && !m_error.defaultValue.isUndefined())
            current = m_error.defaultValue;
    }
    chain.output = current;
    return chain;
}

void DataPipeline::configureError(const std::optional<QString> &strategy, const std::optional<QJsonValue> &defaultValue)
{
    // An empty argument leaves its setting alone, so strategy and default value can be changed
    // separately.
    if (strategy)
        m_error.strategy = *strategy;
    if (defaultValue)
        m_error.defaultValue = *defaultValue;
}

void DataPipeline::clear()
{
    // Filters, scripts and remembered values go, but the error settings in m_error stay in force.
    m_chain.clear();
    m_filterScripts.clear();
    m_lastOutputs.clear();
    m_deadband.clear();
}

} // namespace velmora::data
