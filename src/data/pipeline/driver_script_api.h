#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace velmora {
class Clock;
}

namespace velmora::data {

class DataHttpClient;
class DataSourceManager;

// What a driver script's `api` does for the graphic of its binding: property
// changes through the graphic store, tag reads and writes through the data
// source manager, HTTP through the data layer's client. Every call is also
// recorded for the run's output.
class DriverScriptAPI
{
public:
    using PropertySink = std::function<void(const QString &graphicId, const QString &path, const QJsonValue &value)>;

    struct Services
    {
        PropertySink applyProperty;
        DataSourceManager *manager = nullptr;
        DataHttpClient *http = nullptr;
        Clock *clock = nullptr;
    };

    // What one run did: the driver engine's output record.
    struct Record
    {
        QJsonArray triggeredAlarms;
        QJsonArray httpRequests;
        QJsonArray calledShowGraphic;
        QJsonArray calledHideGraphic;
        QJsonArray settedGraphicProps;

        QJsonObject toJSON() const;
    };

    DriverScriptAPI(QString graphicId, Services services);

    const QString &graphicId() const { return m_graphicId; }

    void setText(const QJsonValue &value);
    void setBackground(const QJsonValue &color);
    void setVisible(bool visible);
    void setBorder(const QJsonValue &color, const QJsonValue &width = QJsonValue::Undefined);
    void setRotation(double degrees);
    void setOpacity(const QJsonValue &value);
    void setPosition(const QJsonValue &x, const QJsonValue &y);
    void showGraphic(const QString &graphicId);
    void hideGraphic(const QString &graphicId);
    void setGraphicProps(const QString &graphicId, const QJsonObject &props);

    QString triggerAlarm(const QString &level, const QString &message);
    void clearAlarm(const QString &alarmId);
    QJsonArray getActiveAlarms() const { return m_alarms; }

    // {value, quality, timestamp} from the tag cache, or null.
    QJsonValue readTag(const QString &tagId) const;
    // Through the first source whose raw data holds the tag; nothing without one.
    void writeTag(const QString &tagId, const QJsonValue &value);
    // The parsed JSON answer, or null after logging the failure.
    void httpGet(const QString &url, std::function<void(const QJsonValue &)> done);
    void httpPost(const QString &url, const QJsonValue &data, std::function<void(const QJsonValue &)> done);

    const Record &record() const { return m_record; }

private:
    void apply(const QString &graphicId, const QString &path, const QJsonValue &value);
    void request(const QByteArray &method, const QString &url, const QByteArray &body,
                 std::function<void(const QJsonValue &)> done);

    QString m_graphicId;
    Services m_services;
    QJsonArray m_alarms;
    Record m_record;
};

} // namespace velmora::data
