/*
 * Holds one device's form values between the server's JSON and the widgets. edit fills the form
 * from a device object and create starts an empty one; validate then names the first problem, and
 * body builds the JSON to send. Whether the id is empty decides if the device code is checked and
 * sent. The device_text functions turn periods and failed replies into display text.
 */
#include "console/devices/device_form.h"

#include "console/rest_gateway.h"
#include "core/i18n/message_catalog.h"

#include <QRegularExpression>

namespace velmora {

namespace {

void putTrimmed(QJsonObject &body, const char *key, const QString &value)
{
    // A blank value leaves the key out instead of sending an empty string.
    if (!value.trimmed().isEmpty())
        body.insert(QLatin1String(key), value.trimmed());
}

} // namespace

DeviceForm DeviceForm::create(const QString &groupId)
{
    DeviceForm f;
    f.groupId = groupId;
    return f;
}

DeviceForm DeviceForm::edit(const QJsonObject &device)
{
    DeviceForm f;
    const auto str = [&](const char *key) { return rest::text(device.value(QLatin1String(key))); };
    f.id = str("id");
    f.deviceCode = str("deviceCode");
    f.deviceName = str("deviceName");
    f.nameAlias = str("nameAlias");
    f.description = str("description");
    f.type = str("type");
    f.templateId = str("templateId");
    f.driver = str("driver");
    f.groupId = str("groupId");
    // toInt falls back to the default when the member is missing or is not a whole number.
    f.scanRate = device.value(QStringLiteral("scanRate")).toInt(DEFAULT_SCAN_RATE);
    f.offlinePeriod = device.value(QStringLiteral("offlinePeriod")).toInt(DEFAULT_OFFLINE_PERIOD);
    f.enabled = device.value(QStringLiteral("enabled")).toBool(true);
    const QJsonValue connection = device.value(QStringLiteral("connection"));
    // The driver has to be read before this, since the connection form keeps its name. Settings
    // come from `connection` if that is an object, else from `config`; if neither is one, the form
    // starts empty.
    f.connection = ConnectionForm(f.driver, connection.isObject() ? connection.toObject()
                                                                  : device.value(QStringLiteral("config")).toObject());
    return f;
}

bool DeviceForm::isValidCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9-]{0,63}$"));
    // The pattern allows 1 + 63 = 64 characters, the same as CODE_LIMIT, so the two must change
    // together.
    return code.size() <= CODE_LIMIT && pattern.match(code).hasMatch();
}

QString DeviceForm::validate() const
{
    if (creating()) {
        // Checked in trimmed form because body sends it trimmed. An existing device skips this
        // check, as its code is not sent.
        const QString code = deviceCode.trimmed();
        if (code.isEmpty())
            return QStringLiteral("system.devices.deviceCodeErrorEmpty");
        if (!isValidCode(code))
            return QStringLiteral("system.devices.deviceCodeErrorPattern");
    }
    if (deviceName.trimmed().isEmpty())
        return QStringLiteral("system.devices.errorNameEmpty");
    if (driver.isEmpty())
        return QStringLiteral("system.devices.driverError");
    return {};
}

QJsonObject DeviceForm::body() const
{
    QJsonObject body;
    // The code of an existing device never changes.
    if (creating())
        putTrimmed(body, "deviceCode", deviceCode);
    // Unlike the optional texts, the name is inserted unconditionally; validate has to reject a
    // blank one first.
    body.insert(QStringLiteral("deviceName"), deviceName.trimmed());
    putTrimmed(body, "nameAlias", nameAlias);
    if (!type.isEmpty())
        body.insert(QStringLiteral("type"), type);
    // No template is sent as an explicit null, while an empty type is left out.
    body.insert(QStringLiteral("templateId"), templateId.isEmpty() ? QJsonValue() : QJsonValue(templateId));
    body.insert(QStringLiteral("driver"), driver);
    putTrimmed(body, "groupId", groupId);
    putTrimmed(body, "description", description);
    body.insert(QStringLiteral("scanRate"), scanRate);
    body.insert(QStringLiteral("offlinePeriod"), offlinePeriod);
    body.insert(QStringLiteral("enabled"), enabled);
    body.insert(QStringLiteral("connection"), connection.body());
    return body;
}

namespace device_text {

QString period(const QJsonValue &ms)
{
    const double v = ms.toDouble();
    // A value that is not a number, zero and negatives all give "-".
    if (!ms.isDouble() || v <= 0)
        return QStringLiteral("-");
    if (v < 1000)
        return QString::number(qint64(v)) + QStringLiteral("ms");
    // One decimal is kept: 1500 gives "1.5s" and 90000 gives "1.5min". Rounding can reach the next
    // unit's start, as 59999 gives "60.0s".
    if (v < 60000)
        return QString::number(v / 1000, 'f', 1) + u's';
    return QString::number(v / 60000, 'f', 1) + QStringLiteral("min");
}

QString failure(const QString &message, const QJsonArray &details)
{
    QStringList lines{message.isEmpty() ? QStringLiteral("操作失败") : message};
    if (details.isEmpty())
        return lines.first();
    lines.append(msg(QStringLiteral("system.devices.errorDetail")));
    for (const QJsonValue &d : details) {
        const QString field = d.toObject().value(QStringLiteral("field")).toString();
        // A detail may be a plain string or an object. {"field": "port", "message": "required"}
        // becomes "port: required", and a string stands as its own line.
        const QString text = d.isString() ? d.toString() : d.toObject().value(QStringLiteral("message")).toString();
        lines.append(field.isEmpty() || text.isEmpty() ? text : field + QStringLiteral(": ") + text);
    }
    return lines.join(u'\n');
}

QHash<QString, QString> fieldErrors(const QJsonArray &details)
{
    QHash<QString, QString> errors;
    for (const QJsonValue &d : details) {
        QString field = d.toObject().value(QStringLiteral("field")).toString();
        // "connection.port" and "port" both name the connection setting.
        if (field.startsWith(QLatin1String("connection.")))
            field = field.mid(11);
        // Plain string details have no field and are skipped here. If a field occurs twice, the
        // later message replaces the earlier one.
        if (!field.isEmpty())
            errors.insert(field, d.toObject().value(QStringLiteral("message")).toString());
    }
    return errors;
}

} // namespace device_text

} // namespace velmora
