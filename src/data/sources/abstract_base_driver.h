#pragma once

#include "core/base/clock.h"
#include "data/sources/data_source_driver.h"

#include <map>
#include <memory>

namespace velmora::data {

// The shared part of the built-in drivers: callbacks, subscribed tags, the
// last good values for stale re-sends and the retry back-off.
class AbstractBaseDriver : public IDataSourceDriver
{
public:
    static constexpr int DEFAULT_MAX_RETRIES = 3;
    static constexpr qint64 MAX_BACKOFF_MS = 30000;

    explicit AbstractBaseDriver(Clock &clock, QString className);
    ~AbstractBaseDriver() override;

    void subscribe(const QStringList &tagIds) override;
    void unsubscribe(const QStringList &tagIds) override;
    CallbackId onData(DataCallback callback) override;
    void offData(CallbackId id) override;
    QString getStatus() const override { return m_status; }
    QString lastError() const override { return m_lastError; }
    void write(const QString &tagId, const QJsonValue &value, Settled done) override;

    const QStringList &subscribedTags() const { return m_tags; }
    int retryCount() const { return m_retryCount; }
    int maxRetries() const { return m_maxRetries; }
    const QJsonObject &rawConfig() const { return m_rawConfig; }

    // The wait before retry number `attempt` (1-based): 1 s, 2 s, 4 s ... capped at 30 s.
    static qint64 backoffMs(int attempt);

protected:
    void setStatus(const QString &status) { m_status = status; }
    void setLastError(const QString &error) { m_lastError = error; }
    void setMaxRetries(int retries) { m_maxRetries = retries; }
    void setRawConfig(const QJsonObject &config) { m_rawConfig = config; }
    void resetRetries() { m_retryCount = 0; }
    void setStaleData(const TagValues &values) { m_staleData = values; }
    void clearStaleData() { m_staleData.clear(); }

    // Every callback in attachment order; a failing one is logged and skipped.
    void deliver(const TagValues &values);
    // The last good values again, marked with `quality` and stamped now.
    void resendStale(const QString &quality);
    // After a failure: counts it and either waits the back-off and runs
    // `again`, or, past the maximum, re-sends stale values and gives up.
    void retryOrGiveUp(const QString &error, const QString &staleQuality, std::function<void()> again,
                       std::function<void()> gaveUp);
    void cancelRetry() { m_retryTimer.stop(); }

    Clock &clock() const { return m_clock; }
    // Tells callbacks scheduled on the clock or the network that the driver went away.
    std::weak_ptr<bool> aliveToken() const { return m_alive; }

private:
    Clock &m_clock;
    QString m_className;
    QString m_status = driver_status::DISCONNECTED;
    QString m_lastError;
    std::map<CallbackId, DataCallback> m_callbacks;
    CallbackId m_nextCallbackId = 1;
    QStringList m_tags;
    TagValues m_staleData;
    QJsonObject m_rawConfig;
    int m_maxRetries = DEFAULT_MAX_RETRIES;
    int m_retryCount = 0;
    SingleTimer m_retryTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::data
