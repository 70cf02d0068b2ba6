#pragma once

#include "data/sources/abstract_base_driver.h"

#include <QHash>

namespace velmora::data {

// Values typed into the page: delivered once on connect, and again whenever
// they are set.
class StaticDataSourceDriver final : public AbstractBaseDriver
{
public:
    static constexpr QLatin1StringView SOURCE_ID{"static"};
    static constexpr QLatin1StringView DEFAULT_TAG{"static_value"};

    explicit StaticDataSourceDriver(Clock &clock);

    void connect(const QJsonObject &config, Settled settled) override;
    void disconnect() override;
    // Stored without being delivered.
    void write(const QString &tagId, const QJsonValue &value, Settled done) override;

    void setTagValue(const QString &tagId, const QJsonValue &value, const QString &quality = quality::GOOD);
    void setTagValues(const QJsonObject &valuesByTagId);
    QJsonValue storedValue(const QString &tagId) const { return m_values.value(tagId); }

    // The (tag id, value) pairs a configuration starts with, in order.
    static QList<QPair<QString, QJsonValue>> initialValues(const QJsonObject &config, const QStringList &subscribed);

private:
    QHash<QString, QJsonValue> m_values;
};

} // namespace velmora::data
