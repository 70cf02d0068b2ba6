#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

// One data tag a template gives the devices made from it.
struct TemplateTag
{
    QString name;
    QString address;
    QString dataType = QStringLiteral("float");
    QString unit;
    QJsonObject rest; // members the editor does not show, kept as they were
};

// The device template editor's values and checks, apart from its widgets.
struct DeviceTemplateForm
{
    QString id; // empty: a new template
    QString name;
    QString deviceType;
    QString driver;
    QString description;
    QString version;
    QList<TemplateTag> tags;

    static DeviceTemplateForm fromJson(const QJsonObject &record);
    // The message key of the first failing check, empty when the form may be sent.
    QString validate() const;
    QJsonObject body() const;
};

} // namespace velmora
