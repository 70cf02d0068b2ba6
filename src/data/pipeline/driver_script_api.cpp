/*
 * Carries out the calls of a driver script for one graphic and keeps a record of the run. The
 * property setters all end in apply, which records a change and then passes it to the sink, and
 * both HTTP verbs end in request. Tag reads and writes go through the data source manager. Each
 * service is optional and tested where it is used, so an instance without a sink, manager, client
 * or clock still runs and fills its record.
 */
#include "data/pipeline/driver_script_api.h"

#include "core/base/clock.h"
#include "data/manager/data_source_manager.h"
#include "data/sources/data_http_client.h"
#include "data/sources/json_text.h"

#include <QDebug>

namespace velmora::data {

QJsonObject DriverScriptAPI::Record::toJSON() const
{
    // All five keys are present even when the run did nothing; their arrays are then empty.
    return {{QStringLiteral("triggeredAlarms"), triggeredAlarms},
            {QStringLiteral("httpRequests"), httpRequests},
            {QStringLiteral("calledShowGraphic"), calledShowGraphic},
            {QStringLiteral("calledHideGraphic"), calledHideGraphic},
            {QStringLiteral("settedGraphicProps"), settedGraphicProps}};
}

DriverScriptAPI::DriverScriptAPI(QString graphicId, Services services) :
    m_graphicId(std::move(graphicId)),
    m_services(std::move(services))
{
}

void DriverScriptAPI::apply(const QString &graphicId, const QString &path, const QJsonValue &value)
{
    // Recording comes first and does not depend on the sink, so a run without one still lists what
    // it would have changed.
    m_record.settedGraphicProps.append(QJsonObject{{QStringLiteral("graphicId"), graphicId},
                                                   {QStringLiteral("path"), path},
                                                   {QStringLiteral("value"), value}});
    if (m_services.applyProperty)
        m_services.applyProperty(graphicId, path, value);
}

void DriverScriptAPI::setText(const QJsonValue &value)
{
    apply(m_graphicId, QStringLiteral("config.customProps.text"), value);
}

void DriverScriptAPI::setBackground(const QJsonValue &color)
{
    apply(m_graphicId, QStringLiteral("config.style.backgroundColor"), color);
}

void DriverScriptAPI::setVisible(bool visible)
{
    apply(m_graphicId, QStringLiteral("visible"), visible);
}

void DriverScriptAPI::setBorder(const QJsonValue &color, const QJsonValue &width)
{
    apply(m_graphicId, QStringLiteral("config.style.borderColor"), color);
    // A missing or null width leaves the border width as it is: setBorder(color) makes one change,
    // setBorder(color, 2) makes two.
    if (!width.isUndefined() && !width.isNull())
        apply(m_graphicId, QStringLiteral("config.style.borderWidth"), width);
}

void DriverScriptAPI::setRotation(double degrees)
{
    // The whole transform string is written, 45 becoming "rotate(45deg)". arg() formats a double
    // with six significant digits, so 45.1234567 becomes 45.1235.
    apply(m_graphicId, QStringLiteral("config.style.transform"), QStringLiteral("rotate(%1deg)").arg(degrees));
}

void DriverScriptAPI::setOpacity(const QJsonValue &value)
{
    apply(m_graphicId, QStringLiteral("config.style.opacity"), value);
}

void DriverScriptAPI::setPosition(const QJsonValue &x, const QJsonValue &y)
{
    // x and y are two separate changes, so the sink sees the new x together with the old y for a
    // moment.
    apply(m_graphicId, QStringLiteral("config.position.x"), x);
    apply(m_graphicId, QStringLiteral("config.position.y"), y);
}

void DriverScriptAPI::showGraphic(const QString &graphicId)
{
    // The call shows up twice in the record: its id here, and the change of "visible" that apply
    // adds to settedGraphicProps.
    m_record.calledShowGraphic.append(graphicId);
    apply(graphicId, QStringLiteral("visible"), true);
}

void DriverScriptAPI::hideGraphic(const QString &graphicId)
{
    m_record.calledHideGraphic.append(graphicId);
    apply(graphicId, QStringLiteral("visible"), false);
}

void DriverScriptAPI::setGraphicProps(const QString &graphicId, const QJsonObject &props)
{
    // Each key is taken as a complete property path, such as "config.style.color", and an object
    // as its value is passed on whole. QJsonObject iterates in key order, not in the order the
    // script wrote the keys.
    for (auto it = props.begin(); it != props.end(); ++it)
        apply(graphicId, it.key(), it.value());
}

QString DriverScriptAPI::triggerAlarm(const QString &level, const QString &message)
{
    const qint64 now = m_services.clock ? m_services.clock->nowMs() : 0;
    // The number of active alarms keeps ids from the same millisecond apart: two in a row at 1000
    // become alarm-1000-0 and alarm-1000-1. Without a clock the time part is 0.
    const QString id = QStringLiteral("alarm-%1-%2").arg(now).arg(m_alarms.size());
    const QJsonObject alarm{{QStringLiteral("id"), id},
                            {QStringLiteral("level"), level},
                            {QStringLiteral("message"), message}};
    m_alarms.append(alarm);
    // The record has its own copy, so an alarm that is cleared later still appears in the run's
    // output.
    m_record.triggeredAlarms.append(alarm);
    return id;
}

void DriverScriptAPI::clearAlarm(const QString &)
{
    // Empties the whole list of active alarms whichever id is passed.
    m_alarms = {};
}

QJsonValue DriverScriptAPI::readTag(const QString &tagId) const
{
    // A missing manager and a tag without a cached value look the same to the script: both give
    // null. The cached fields are copied into a new object, so no pointer into the cache leaves
    // this method.
    const TagValue *cached = m_services.manager ? m_services.manager->getCachedValue(tagId) : nullptr;
    if (!cached)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("value"), cached->value},
                       {QStringLiteral("quality"), cached->quality},
                       {QStringLiteral("timestamp"), double(cached->timestamp)}};
}

void DriverScriptAPI::writeTag(const QString &tagId, const QJsonValue &value)
{
    if (!m_services.manager)
        return;
    const QString sourceId = m_services.manager->sourceOfTag(tagId);
    if (sourceId.isEmpty())
        return;
    // The callback captures the tag id by value and not this, so it can run after this object is
    // gone.
    m_services.manager->writeTag(sourceId, tagId, value, [tagId](const Status &status) {
        if (!status.ok())
            qWarning().noquote() << QStringLiteral("[DataPipelineBridge] writeTag error for tag \"%1\":").arg(tagId)
                                 << status.error();
    });
}

void DriverScriptAPI::httpGet(const QString &url, std::function<void(const QJsonValue &)> done)
{
    request("GET", url, {}, std::move(done));
}

void DriverScriptAPI::httpPost(const QString &url, const QJsonValue &data, std::function<void(const QJsonValue &)> done)
{
    request("POST", url, jsonText(data), std::move(done));
}

void DriverScriptAPI::request(const QByteArray &method, const QString &url, const QByteArray &body,
                              std::function<void(const QJsonValue &)> done)
{
    // Recorded before the client is checked, so a request that could not be sent is listed too.
    m_record.httpRequests.append(
        QJsonObject{{QStringLiteral("method"), QString::fromLatin1(method)}, {QStringLiteral("url"), url}});
    // Built up front because the reply callback does not capture this; the graphic id travels
    // inside the text.
    const QString failure = QStringLiteral("[DataPipelineBridge] http%1 error for graphic \"%2\":")
                                .arg(method == "GET" ? QStringLiteral("Get") : QStringLiteral("Post"), m_graphicId);
    if (!m_services.http) {
        qWarning().noquote() << failure << "no HTTP client";
        // On this path done runs before httpGet or httpPost returns. It must hold a callable,
        // since it is invoked without a check.
        done(QJsonValue::Null);
        return;
    }
    DataHttpRequest request;
    request.url = QUrl(url);
    request.method = method;
    if (method == "POST") {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = body;
    }
    m_services.http->send(request, [failure, done = std::move(done)](const DataHttpReply &reply) {
        // A failed request and an unreadable body share one branch, so an answer with status 200
        // but broken JSON is logged as "HTTP 200" and reaches the script as null.
        const auto parsed = reply.success() ? parseJson(reply.body) : std::nullopt;
        if (!parsed) {
            qWarning().noquote() << failure
                                 << (reply.reached ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error);
            done(QJsonValue::Null);
            return;
        }
        done(*parsed);
    });
}

} // namespace velmora::data
