/*
 * Deletes one project after a chain of checks that may each end the request with nothing deleted.
 * The project must exist, a default project needs a decision about its successor, and devices need
 * a confirmation that names them. Only then is the project removed, the new default set and the
 * change announced through store.events. What the answer tells about the project and its devices
 * is collected before the removal, because it can't be looked up afterwards.
 */
#include "scada-server/core/routes/project_removal.h"

#include "scada-server/core/devices/device_records.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/pages/project_repository.h"

namespace velmora::server {

namespace {
// Caps the devices asked for, and so those named in the refusal and in the answer. The count in
// the refusal text is the separate number returned beside the list.
constexpr int MAX_NAMED_DEVICES = 1000;

// Why the default project can't go as asked, or nothing.
std::optional<ApiError> defaultRefusal(const ApiCall &call, ProjectRepository &projects, const QString &projectId,
                                       const QString &next)
{
    if (projects.defaultProject().toString() != projectId)
        return std::nullopt;
    // A named successor takes precedence over clearDefault: if it is the project itself or can't
    // be loaded, the request is refused even with clearDefault=true.
    if (!next.isEmpty()) {
        if (next == projectId || !projects.get(next))
            return ApiError::validation(QStringLiteral("The new default project must be another existing project"),
                                        QStringLiteral("newDefaultProjectId"));
        return std::nullopt;
    }
    if (call.query(QStringLiteral("clearDefault")) == QLatin1String("true"))
        return std::nullopt;
    return ApiError{409,
                    QStringLiteral("DEFAULT_PROJECT"),
                    QStringLiteral("Project \"%1\" is the default project. Choose another default project"
                                   " (newDefaultProjectId) or clear the default (clearDefault=true) to delete it")
                        .arg(projectId),
                    {QJsonObject{{QStringLiteral("field"), QStringLiteral("newDefaultProjectId")},
                                 {QStringLiteral("message"), QStringLiteral("Choose the next default project")}}}};
}
} // namespace

HttpResponse removeProject(ApiCall &call, ProjectRepository &projects, DeviceStore &store)
{
    const QString projectId = call.param(QStringLiteral("projectId"));
    Outcome<QJsonObject> project = projects.get(projectId);
    if (!project)
        return project.error().toResponse();
    // Trimmed so that a value of blanks counts as not given.
    const QString next = call.query(QStringLiteral("newDefaultProjectId")).trimmed();
    if (std::optional<ApiError> refusal = defaultRefusal(call, projects, projectId, next))
        return refusal->toResponse();

    DeviceQuery everything;
    everything.pageSize = MAX_NAMED_DEVICES;
    Outcome<QPair<QJsonArray, qint64>> devices = store.devices.list(projectId, everything);
    if (!devices)
        return devices.error().toResponse();
    QJsonArray named;
    QStringList codes;
    // Builds two views of the same devices: objects for the structured part of the refusal and for
    // the final answer, and bare codes for the sentence a person reads.
    for (const QJsonValue &d : devices.value().first) {
        const QJsonObject device = d.toObject();
        named.append(QJsonObject{{QStringLiteral("id"), device.value(QStringLiteral("id"))},
                                 {QStringLiteral("deviceCode"), device.value(QStringLiteral("deviceCode"))},
                                 {QStringLiteral("deviceName"), device.value(QStringLiteral("deviceName"))}});
        codes.append(device.value(QStringLiteral("deviceCode")).toString());
    }
    const QString name = project.value().value(QStringLiteral("name")).toString();
    // Without devices no confirmation is needed. With them, only the exact text confirm=true goes
    // on to the removal.
    if (devices.value().second > 0 && call.query(QStringLiteral("confirm")) != QLatin1String("true"))
        return confirmationRequired(QStringLiteral("Project \"%1\" holds %2 device(s) that would be deleted with it: %3")
                                        .arg(name)
                                        .arg(devices.value().second)
                                        .arg(codes.join(QStringLiteral(", "))),
                                    named)
            .toResponse();

    if (Outcome<void> removed = projects.remove(projectId); !removed)
        return removed.error().toResponse();
    // Comes after the removal, so a removal that fails doesn't switch the default to another
    // project.
    if (!next.isEmpty()) {
        if (Outcome<void> set = projects.setDefaultProject(next); !set)
            return set.error().toResponse();
    }
    store.events.changed();
    // The default is read again here, so the caller sees the state after the deletion and not the
    // one it asked for.
    return apiOk(QJsonObject{{QStringLiteral("projectId"), projectId},
                             {QStringLiteral("projectName"), name},
                             {QStringLiteral("removedDevices"), named},
                             {QStringLiteral("removedPages"), project.value().value(QStringLiteral("pageCount"))},
                             {QStringLiteral("defaultProjectId"), projects.defaultProject()}},
                 QStringLiteral("Deleted"));
}

} // namespace velmora::server
