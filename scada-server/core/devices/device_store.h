/*
 * Builds the device repositories over one database and one clock, and the template service on top
 * of them, so that the parts work on the same tables.
 */
#pragma once

#include "scada-server/core/devices/device_events.h"
#include "scada-server/core/devices/device_group_repository.h"
#include "scada-server/core/devices/device_repository.h"
#include "scada-server/core/devices/device_tag_repository.h"
#include "scada-server/core/devices/device_template_repository.h"
#include "scada-server/core/devices/device_template_service.h"

namespace velmora::server {

// The device tables of one database and the change notice, owned together.
struct DeviceStore
{
    DeviceStore(Database &database, const Clock &clock) :
        db(database), groups(database, clock), devices(database, clock), tags(database, clock), templates(database, clock),
        templateService(database, devices, tags, templates)
    {
    }

    Database &db;
    DeviceGroupRepository groups;
    DeviceRepository devices;
    DeviceTagRepository tags;
    DeviceTemplateRepository templates;
    // Members are built in the order they are declared, so this stays below the three repositories
    // it is given.
    DeviceTemplateService templateService;
    DeviceEvents events;
};

} // namespace velmora::server
