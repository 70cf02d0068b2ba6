#pragma once

#include "data/sources/abstract_base_driver.h"
#include "data/sources/data_http_client.h"

#include <QJsonArray>
#include <QJsonValue>

#include <optional>
#include <vector>

namespace velmora::data {

// Polls a JSON endpoint ("polling" and "api" sources) and delivers the
// subscribed keys of the answer. One poll runs at a time: a tick that finds a
// poll (or its retries) still running is skipped.
class HttpPollingDriver final : public AbstractBaseDriver
{
public:
    static constexpr QLatin1StringView SOURCE_ID{"http-polling"};

    struct Settings
    {
        QString url;
        QString method = QStringLiteral("GET");
        qint64 interval = 1000;
        qint64 timeout = 30000;
        int retryCount = DEFAULT_MAX_RETRIES;
        QString responsePath;
        QJsonObject headers;
        QJsonValue body{QJsonValue::Undefined};
        QJsonArray fieldMappings; // {tagId, jsonPath, scale, offset}: one value per mapping

        // Reads `config.config` when present, else `config`; flat names win over nested ones.
        static Settings fromConfig(const QJsonObject &config);
    };

    HttpPollingDriver(Clock &clock, DataHttpClient &http);
    ~HttpPollingDriver() override;

    void connect(const QJsonObject &config, Settled settled) override;
    void disconnect() override;

    bool pollInFlight() const { return m_inFlight; }
    bool periodicActive() const { return m_tickTimer.active(); }

    // What a parsed answer delivers: the keys of an object (indexes of a list)
    // that are subscribed, or all of them when nothing is.
    static TagValues convert(const QJsonValue &data, const QStringList &subscribed, qint64 now);
    // One value per field mapping, read at its path in the answer (its first
    // element for a list); numbers scaled and offset, missing fields null.
    static TagValues mapFields(const QJsonValue &data, const QJsonArray &mappings, qint64 now);

private:
    void poll(std::function<void()> finished);
    void attempt();
    void onReply(quint64 attemptId, const DataHttpReply &reply);
    void fail(const QString &error, bool timedOut);
    void finishPoll();
    void tick();

    DataHttpClient &m_http;
    std::optional<Settings> m_settings;
    SingleTimer m_tickTimer;
    SingleTimer m_timeoutTimer;
    bool m_inFlight = false;
    quint64 m_attemptId = 0; // replies of earlier attempts are dropped
    std::vector<std::function<void()>> m_waiters;
};

} // namespace velmora::data
