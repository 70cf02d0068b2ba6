/*
 * Converts a device template between its JSON record and the values the editor works on. fromJson
 * splits each tag into the fields shown and a remainder, and body merges them again, so members
 * the editor does not know survive a save. Values stay as typed until validate and body trim them.
 */
#include "console/devices/device_template_form.h"

#include "console/rest_gateway.h"

#include <QJsonArray>

namespace velmora {

DeviceTemplateForm DeviceTemplateForm::fromJson(const QJsonObject &record)
{
    DeviceTemplateForm f;
    f.id = rest::text(record.value(QStringLiteral("id")));
    f.name = record.value(QStringLiteral("name")).toString();
    f.deviceType = record.value(QStringLiteral("deviceType")).toString();
    f.driver = record.value(QStringLiteral("driver")).toString();
    f.description = record.value(QStringLiteral("description")).toString();
    f.version = rest::text(record.value(QStringLiteral("version")));
    for (const QJsonValue &v : record.value(QStringLiteral("tags")).toArray()) {
        // A copy, because take() removes each known member; what is left becomes rest. A tag with
        // name, unit and scale leaves only scale there.
        QJsonObject o = v.toObject();
        TemplateTag tag;
        tag.name = o.take(QStringLiteral("name")).toString();
        tag.address = rest::text(o.take(QStringLiteral("address")));
        // A missing or non-string type reads as "float".
        tag.dataType = o.take(QStringLiteral("dataType")).toString(QStringLiteral("float"));
        tag.unit = o.take(QStringLiteral("unit")).toString();
        tag.rest = o;
        f.tags.append(tag);
    }
    return f;
}

QString DeviceTemplateForm::validate() const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("system.deviceTemplates.errorNameEmpty");
    for (const TemplateTag &t : tags) {
        if (t.name.trimmed().isEmpty())
            return QStringLiteral("system.deviceTemplates.errorTagName");
    }
    return {};
}

QJsonObject DeviceTemplateForm::body() const
{
    QJsonArray list;
    for (const TemplateTag &t : tags) {
        // Starts from the unknown members so that the edited values win on a shared key.
        QJsonObject o = t.rest;
        o.insert(QStringLiteral("name"), t.name.trimmed());
        o.insert(QStringLiteral("address"), t.address.trimmed());
        o.insert(QStringLiteral("dataType"), t.dataType);
        // An empty unit is omitted; fromJson has already taken the old one out of rest, so
        // clearing the field removes it.
        if (!t.unit.trimmed().isEmpty())
            o.insert(QStringLiteral("unit"), t.unit.trimmed());
        list.append(o);
    }
    // The id and version are not part of the body.
    QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                     {QStringLiteral("deviceType"), deviceType},
                     {QStringLiteral("driver"), driver},
                     {QStringLiteral("description"), description.trimmed()},
                     {QStringLiteral("tags"), list}};
    return body;
}

} // namespace velmora
