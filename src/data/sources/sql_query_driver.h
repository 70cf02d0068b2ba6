#pragma once

#include "data/sources/abstract_base_driver.h"
#include "data/sources/data_http_client.h"

#include <optional>

namespace velmora::data {

// Reads rows through the server's database-connection query route of the
// page's project; the client never talks to a database itself and holds no
// database credentials.
class SqlQueryDriver final : public AbstractBaseDriver
{
public:
    static constexpr QLatin1StringView SOURCE_ID{"sql-query"};
    static constexpr qint64 DEFAULT_INTERVAL_MS = 60000;

    SqlQueryDriver(Clock &clock, DataHttpClient &http);
    ~SqlQueryDriver() override;

    void connect(const QJsonObject &config, Settled settled) override;
    void disconnect() override;

    // "SELECT <columns> FROM <table>" from the table settings, or the query itself.
    static QString queryText(const QJsonObject &settings);
    // The route of the project's connection, empty when either id is missing.
    static QString routeFor(const QString &projectId, const QString &connectionId);
    // Columns named in `columnTags` deliver under that tag id.
    static TagValues convert(const QJsonValue &body, const QStringList &subscribed, qint64 startedAt,
                             const QJsonObject &columnTags = {});

private:
    void query(std::function<void(const Status &)> finished);
    void attempt(std::function<void(const Status &)> finished);
    void tick();

    DataHttpClient &m_http;
    QJsonObject m_settings;
    QString m_projectId;
    SingleTimer m_tickTimer;
    SingleTimer m_timeoutTimer;
    bool m_inFlight = false;
    quint64 m_attemptId = 0;
};

} // namespace velmora::data
