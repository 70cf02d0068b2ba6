#pragma once

#include "data/sources/abstract_base_driver.h"
#include "data/sources/data_event_bus.h"

namespace velmora::data {

// Computes one output tag from other tags: the first subscribed id is the
// output, `dependencies` the inputs. Re-evaluates when an input changes on
// the data event bus, with the inputs' latest values as `val`.
class ExpressionDataSourceDriver final : public AbstractBaseDriver
{
public:
    static constexpr QLatin1StringView SOURCE_ID{"expression"};
    // Evaluates the expression with `inputs` (tag id -> latest value).
    using Evaluator = std::function<QJsonValue(const QString &expression, const QJsonObject &inputs)>;
    // The current value of a tag, undefined when none is known.
    using TagReader = std::function<QJsonValue(const QString &tagId)>;

    ExpressionDataSourceDriver(Clock &clock, Evaluator evaluator, TagReader readTag = {}, DataEventBus *bus = nullptr);
    ~ExpressionDataSourceDriver() override;

    void connect(const QJsonObject &config, Settled settled) override;
    void disconnect() override;
    void subscribe(const QStringList &tagIds) override;
    void unsubscribe(const QStringList &tagIds) override;
    void setEventBus(DataEventBus *bus) override;

    QString outputTag() const { return m_outputTag; }
    int listenerCount() const { return int(m_removers.size()); }

private:
    void listen();
    void stopListening();
    void evaluate();

    Evaluator m_evaluator;
    TagReader m_readTag;
    DataEventBus *m_bus = nullptr;
    QString m_expression;
    QStringList m_dependencies;
    QString m_outputTag;
    QJsonObject m_inputs;
    std::vector<DataEventBus::Remover> m_removers;
    bool m_configured = false;
};

} // namespace velmora::data
