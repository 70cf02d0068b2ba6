/*
 * Computes one output tag by running an expression over the latest values of its input tags.
 * connect() supplies the expression and inputs, subscribe() names the output, and they may come in
 * either order: evaluate() does nothing until both are known. From then on a bus listener updates
 * m_inputs on each relevant tag change and evaluates again, and the result goes out through
 * deliver().
 */
#include "data/sources/expression_data_source_driver.h"

#include <QJsonArray>

namespace velmora::data {

ExpressionDataSourceDriver::ExpressionDataSourceDriver(Clock &clock, Evaluator evaluator, TagReader readTag,
                                                       DataEventBus *bus) :
    AbstractBaseDriver(clock, QStringLiteral("ExpressionDataSourceDriver")),
    m_evaluator(std::move(evaluator)),
    m_readTag(std::move(readTag)),
    m_bus(bus)
{
}

// The bus listener captures this object, so it has to be removed before the object goes.
ExpressionDataSourceDriver::~ExpressionDataSourceDriver()
{
    stopListening();
}

void ExpressionDataSourceDriver::setEventBus(DataEventBus *bus)
{
    // The removers belong to the old bus and must run before it is swapped. Listening on the new
    // bus starts with the next connect() or subscribe().
    stopListening();
    m_bus = bus;
}

void ExpressionDataSourceDriver::connect(const QJsonObject &config, Settled settled)
{
    if (config.value(QLatin1String("type")).toString() != QLatin1String("expression")) {
        setStatus(driver_status::ERROR);
        setLastError(QStringLiteral("ExpressionDataSourceDriver only supports expression type"));
        if (settled)
            settled(Status::failure(lastError()));
        return;
    }
    setRawConfig(config);
    m_expression = config.value(QLatin1String("expression")).toString();
    m_dependencies.clear();
    for (const QJsonValue &dependency : config.value(QLatin1String("dependencies")).toArray())
        m_dependencies.append(dependency.toString());
    m_configured = true;
    setStatus(driver_status::CONNECTED);
    // Dependencies are known only now: subscriptions made before connecting listen from here.
    listen();
    // Settled before the first evaluation, so the caller learns of the connection before a value
    // arrives.
    if (settled)
        settled(Status());
    evaluate();
}

void ExpressionDataSourceDriver::disconnect()
{
    stopListening();
    m_configured = false;
    setRawConfig({});
    setStatus(driver_status::DISCONNECTED);
}

void ExpressionDataSourceDriver::subscribe(const QStringList &tagIds)
{
    AbstractBaseDriver::subscribe(tagIds);
    if (tagIds.isEmpty() || !m_bus)
        return;
    m_outputTag = tagIds.first();
    listen();
    evaluate();
}

void ExpressionDataSourceDriver::unsubscribe(const QStringList &tagIds)
{
    AbstractBaseDriver::unsubscribe(tagIds);
    stopListening();
}

void ExpressionDataSourceDriver::listen()
{
    // One listener per input however often this runs.
    stopListening();
    if (!m_bus || !m_configured || m_outputTag.isEmpty())
        return;
    for (const QString &dependency : std::as_const(m_dependencies)) {
        if (m_readTag) {
            const QJsonValue current = m_readTag(dependency);
            // An unknown value must not be inserted: undefined would erase the input's last known
            // value from m_inputs.
            if (!current.isUndefined())
                m_inputs.insert(dependency, current);
        }
    }
    // One listener covers all inputs and filters by tag id. With inputs a = 2 and b = 3, a change
    // of a to 4 evaluates with a = 4 and b = 3.
    m_removers.push_back(m_bus->on(data_events::TAG_VALUE_CHANGED, [this](const DataEvent &event) {
        const QString &tagId = event.change ? event.change->tagId : QString();
        // The output feeding itself would evaluate forever.
        if (tagId == m_outputTag || !m_dependencies.contains(tagId))
            return;
        m_inputs.insert(tagId, event.change->value);
        evaluate();
    }));
}

void ExpressionDataSourceDriver::stopListening()
{
    for (auto &remove : m_removers)
        remove();
    m_removers.clear();
}

void ExpressionDataSourceDriver::evaluate()
{
    if (!m_configured || m_outputTag.isEmpty() || !m_evaluator)
        return;
    const QJsonValue result = m_evaluator(m_expression, m_inputs);
    deliver({TagValue{m_outputTag, result, quality::GOOD, clock().nowMs(), QString(SOURCE_ID)}});
}

} // namespace velmora::data
