#pragma once

#include "console/devices/connection_form.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora {

// The device form's values and checks, apart from its widgets.
struct DeviceForm
{
    static constexpr int DEFAULT_SCAN_RATE = 1000;
    static constexpr int DEFAULT_OFFLINE_PERIOD = 30000;
    static constexpr int CODE_LIMIT = 64;

    QString id; // empty: a new device
    QString deviceCode;
    QString deviceName;
    QString nameAlias;
    QString description;
    QString type; // the template's device type
    QString templateId;
    QString driver;
    QString groupId;
    int scanRate = DEFAULT_SCAN_RATE;
    int offlinePeriod = DEFAULT_OFFLINE_PERIOD;
    bool enabled = true;
    ConnectionForm connection;

    // A new device in `groupId`, or an existing one with its values.
    static DeviceForm create(const QString &groupId);
    static DeviceForm edit(const QJsonObject &device);

    bool creating() const { return id.isEmpty(); }
    // The message key of the first failing check, empty when the form may be sent.
    QString validate() const;
    QJsonObject body() const;

    // One lower-case letter, then up to 63 lower-case letters, digits or hyphens.
    static bool isValidCode(const QString &code);
};

namespace device_text {
// Acquisition and offline periods: "-", milliseconds, seconds or minutes.
QString period(const QJsonValue &ms);
// A failed save: the message, then the detail label and one line per detail.
QString failure(const QString &message, const QJsonArray &details);
// Per-field messages of a failed save, by field name.
QHash<QString, QString> fieldErrors(const QJsonArray &details);
} // namespace device_text

} // namespace velmora
