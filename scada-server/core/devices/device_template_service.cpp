/*
 * Copies a template's tags onto devices and records on each device which template and version they
 * came from. Synchronising looks up the devices bound to a template and applies it to each in
 * turn, inside one outer transaction. The transaction callback can only report a message, so both
 * methods also keep the full ApiError in a variable outside the callback and look at that first.
 * Because applying opens its own transaction within the outer one, Database::transaction must
 * accept nested calls.
 */
#include "scada-server/core/devices/device_template_service.h"

namespace velmora::server {

Outcome<QJsonObject> DeviceTemplateService::apply(const QString &projectId, const QString &deviceId,
                                                  const QString &templateId)
{
    // Looking the device up under its project comes first, so a device id that does not belong to
    // projectId stops here before any tag is touched.
    Outcome<QJsonObject> device = m_devices.get(projectId, deviceId);
    if (!device)
        return device;
    Outcome<QJsonObject> tmpl = m_templates.get(templateId);
    if (!tmpl)
        return tmpl;
    // Tags and version come from the same read of the template, so the version noted on the device
    // belongs to the tags it is given.
    const int version = tmpl.value().value(QStringLiteral("version")).toInt();
    Outcome<QJsonArray> tags = QJsonArray();
    // Tags and binding change together: a device with new tags but an old version number would
    // look out of date, and the reverse would hide that it is.
    const Status status = m_db.transaction([&]() -> Status {
        tags = m_tags.replaceAll(deviceId, tmpl.value().value(QStringLiteral("tags")).toArray());
        if (!tags)
            return Status::failure(tags.error().message);
        Outcome<void> bound = m_devices.setTemplate(deviceId, qint64(tmpl.value().value(QStringLiteral("id")).toDouble()),
                                                    version, tmpl.value().value(QStringLiteral("deviceType")).toString());
        // Overwrites the successful tag result so that the binding's error, with its kind intact,
        // is what the caller gets.
        if (!bound)
            tags = Outcome<QJsonArray>::failure(bound.error());
        return bound ? Status() : Status::failure(bound.error().message);
    });
    if (!tags)
        return Outcome<QJsonObject>::failure(tags.error());
    // Reached with good tags only when the transaction itself failed, which is why this is
    // reported as a storage error.
    if (!status)
        return Outcome<QJsonObject>::failure(ApiError::storage(status.error()));
    return QJsonObject{{QStringLiteral("deviceId"), device.value().value(QStringLiteral("id"))},
                       {QStringLiteral("deviceCode"), device.value().value(QStringLiteral("deviceCode"))},
                       {QStringLiteral("templateId"), tmpl.value().value(QStringLiteral("id"))},
                       {QStringLiteral("templateVersion"), version},
                       {QStringLiteral("tags"), tags.value()}};
}

// Devices already on the current version are applied again too. A template without devices
// succeeds with an empty list.
Outcome<QJsonObject> DeviceTemplateService::sync(const QString &templateId, const QString &projectId)
{
    Outcome<QJsonObject> tmpl = m_templates.get(templateId);
    if (!tmpl)
        return tmpl;
    Outcome<QJsonArray> devices = m_templates.devices(templateId, projectId);
    if (!devices)
        return Outcome<QJsonObject>::failure(devices.error());
    QJsonArray synced;
    Outcome<QJsonObject> failed = QJsonObject();
    // All devices or none: a sync that stops half-way would leave devices on two versions.
    const Status status = m_db.transaction([&]() -> Status {
        for (const QJsonValue &d : devices.value()) {
            const QJsonObject device = d.toObject();
            // The project comes from the device's own row, since the projectId argument may be
            // empty. The id goes through qint64 because QString::number on a double keeps six
            // digits: 1234567 would become "1.23457e+06".
            Outcome<QJsonObject> applied = apply(device.value(QStringLiteral("projectId")).toString(),
                                                 QString::number(qint64(device.value(QStringLiteral("id")).toDouble())),
                                                 templateId);
            if (!applied) {
                failed = applied;
                return Status::failure(applied.error().message);
            }
            synced.append(QJsonObject{{QStringLiteral("id"), device.value(QStringLiteral("id"))},
                                      {QStringLiteral("deviceCode"), device.value(QStringLiteral("deviceCode"))},
                                      {QStringLiteral("projectId"), device.value(QStringLiteral("projectId"))},
                                      {QStringLiteral("tagCount"),
                                       applied.value().value(QStringLiteral("tags")).toArray().size()}});
        }
        return Status();
    });
    // Checked before status, which holds only the message and would turn a validation or not-found
    // error into a storage error.
    if (!failed)
        return failed;
    if (!status)
        return Outcome<QJsonObject>::failure(ApiError::storage(status.error()));
    return QJsonObject{{QStringLiteral("templateId"), tmpl.value().value(QStringLiteral("id"))},
                       {QStringLiteral("version"), tmpl.value().value(QStringLiteral("version"))},
                       {QStringLiteral("devices"), synced}};
}

} // namespace velmora::server
