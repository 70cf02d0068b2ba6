#pragma once

#include "scada-server/core/api/api_reply.h"

#include <QJsonObject>

namespace velmora::server {

struct DeviceStore;

// A project's device groups, devices and tags as they travel in a project archive:
// {groups: [{id, name, description, parentId}], devices: [device record with `tags`]}.
// Connection secrets never leave the server: they travel masked and must be entered again.
class DeviceArchive
{
public:
    static Outcome<QJsonObject> write(DeviceStore &store, const QString &projectId);
    // Adds the archive's groups and devices to `projectId`, all or nothing. A device whose code
    // the project already has is skipped; a tag whose id another device holds gets a new id.
    // Answers the report {imported, skipped: [{deviceCode, reason}], renamedTags: [{from, to}], warnings}.
    static Outcome<QJsonObject> read(DeviceStore &store, const QString &projectId, const QJsonObject &archive);
};

} // namespace velmora::server
