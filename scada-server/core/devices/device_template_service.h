#pragma once

#include "scada-server/core/devices/device_repository.h"
#include "scada-server/core/devices/device_tag_repository.h"
#include "scada-server/core/devices/device_template_repository.h"

namespace velmora::server {

// Gives devices the tags of their template: applying binds a device to a template
// (its current version), synchronising brings every device made from a template to
// its latest version. Tags keep their ids by name, so bound pages keep working.
class DeviceTemplateService
{
public:
    DeviceTemplateService(Database &db, DeviceRepository &devices, DeviceTagRepository &tags,
                          DeviceTemplateRepository &templates) :
        m_db(db), m_devices(devices), m_tags(tags), m_templates(templates)
    {
    }

    // {deviceId, deviceCode, templateId, templateVersion, tags}
    Outcome<QJsonObject> apply(const QString &projectId, const QString &deviceId, const QString &templateId);
    // Every device of the template (in `projectId`, or everywhere when empty):
    // {templateId, version, devices: [{id, deviceCode, projectId, tagCount}]}
    Outcome<QJsonObject> sync(const QString &templateId, const QString &projectId);

private:
    Database &m_db;
    DeviceRepository &m_devices;
    DeviceTagRepository &m_tags;
    DeviceTemplateRepository &m_templates;
};

} // namespace velmora::server
