/*
 * Keeps the query, the current page of devices and the group tree of one project, and turns each
 * change into REST calls. Setters edit the query and call fetchDevices, which builds its arguments
 * with listArgs and announces the result through devicesChanged. Writes share one helper that
 * starts the matching reload on success and then hands the reply to the caller. Without a project
 * id neither fetch sends a request, so setProject comes first.
 */
#include "console/devices/device_store.h"

#include "core/i18n/message_catalog.h"

namespace velmora {

DeviceStore::DeviceStore(RestGateway &gateway, QObject *parent) : QObject(parent), m_gateway(gateway) {}

OperationArgs DeviceStore::forProject() const
{
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), m_projectId);
    args.silent = true;
    return args;
}

void DeviceStore::setProject(const QString &projectId)
{
    // Setting the same project again keeps its filters, page and rows and sends nothing.
    if (projectId == m_projectId)
        return;
    m_projectId = projectId;
    // The whole query goes back to its defaults, page size included, because a group id or page
    // number of the old project means nothing in the new one.
    m_query = Query{};
    m_devices.clear();
    m_groups = {};
    // Listeners see the empty tree at once instead of the old project's groups while the new tree
    // loads.
    emit groupsChanged();
    reloadAll();
}

void DeviceStore::setSearch(const QString &text)
{
    m_query.search = text.trimmed();
    m_query.page = 1;
    fetchDevices();
}

void DeviceStore::setStatus(const QString &status)
{
    // An empty status is stored as ALL_STATUSES, the value listArgs leaves out of the request.
    m_query.status = status.isEmpty() ? ALL_STATUSES : status;
    m_query.page = 1;
    fetchDevices();
}

void DeviceStore::setGroup(const QString &groupId)
{
    m_query.groupId = groupId;
    m_query.page = 1;
    fetchDevices();
}

void DeviceStore::setPageSize(int pageSize)
{
    // Clamped from below only: 0 or -5 becomes 1, while a large size passes unchanged.
    m_query.pageSize = std::max(1, pageSize);
    m_query.page = 1;
    fetchDevices();
}

void DeviceStore::setPage(int page)
{
    m_query.page = std::max(1, page);
    fetchDevices();
}

OperationArgs DeviceStore::listArgs() const
{
    OperationArgs args = forProject();
    args.query = {{QStringLiteral("page"), QString::number(m_query.page)},
                  {QStringLiteral("pageSize"), QString::number(m_query.pageSize)}};
    rest::addQuery(args, QStringLiteral("search"), m_query.search);
    if (m_query.status != ALL_STATUSES)
        rest::addQuery(args, QStringLiteral("status"), m_query.status);
    rest::addQuery(args, QStringLiteral("groupId"), m_query.groupId);
    return args;
}

void DeviceStore::fetchDevices(bool silent)
{
    if (m_projectId.isEmpty())
        return;
    // Each fetch takes a new number and a reply counts only if its number is still the latest. If
    // a search sends fetch 4 and a filter change sends fetch 5, a late reply to 4 is dropped and
    // cannot overwrite the rows of 5.
    const quint64 generation = ++m_generation;
    if (!silent) {
        m_loading = true;
        emit devicesChanged();
    }
    m_gateway.call(api::deviceApi::list, listArgs(), this, [this, generation, silent](const RestReply &reply) {
        if (generation != m_generation)
            return;
        m_loading = false;
        // A failed background refresh leaves rows, totals and error text alone.
        if (!reply.ok && silent)
            return;
        m_offline = !reply.ok && reply.offline;
        m_error = reply.ok ? QString()
                           : (reply.message.isEmpty() ? msg(QStringLiteral("common.loadError")) : reply.message);
        m_devices.clear();
        m_total = 0;
        m_totalPages = 0;
        if (reply.ok) {
            for (const QJsonValue &d : rest::listOf(reply.body))
                m_devices.append(d.toObject());
            // The pagination object is looked for at the top of the body first, then inside its
            // data.
            QJsonObject pg = reply.body.toObject().value(QStringLiteral("pagination")).toObject();
            if (pg.isEmpty())
                pg = reply.data().toObject().value(QStringLiteral("pagination")).toObject();
            // Without pagination the reply counts as the full list: 12 rows give a total of 12 on
            // 1 page. The total is read as a double because toInt() would not hold values beyond
            // the int range.
            m_total = pg.isEmpty() ? m_devices.size() : qint64(pg.value(QStringLiteral("total")).toDouble());
            m_totalPages = pg.isEmpty() ? 1 : pg.value(QStringLiteral("totalPages")).toInt();
        }
        emit devicesChanged();
    });
}

void DeviceStore::fetchGroupTree()
{
    if (m_projectId.isEmpty())
        return;
    m_gateway.call(api::deviceApi::getGroupTree, forProject(), this, [this](const RestReply &reply) {
        if (!reply.ok)
            return; // the last tree stays
        m_groups = DeviceGroupTree::fromReply(reply.data());
        emit groupsChanged();
    });
}

void DeviceStore::reloadDevices()
{
    // Gives write() a function without parameters. fetchDevices takes a bool, and a default
    // argument does not make its member pointer fit.
    fetchDevices();
}

void DeviceStore::reloadAll()
{
    fetchDevices();
    fetchGroupTree();
}

void DeviceStore::write(OperationId operation, const OperationArgs &args, Done done, void (DeviceStore::*reload)())
{
    m_gateway.call(operation, args, this, [this, done, reload](const RestReply &reply) {
        // The reload starts before done runs, and a failed write reloads nothing.
        if (reply.ok)
            (this->*reload)();
        done(reply);
    });
}

void DeviceStore::saveDevice(const QString &deviceId, const QJsonObject &body, Done done)
{
    OperationArgs args = forProject();
    args.json = body;
    if (!deviceId.isEmpty())
        args.path.insert(QStringLiteral("deviceId"), deviceId);
    // An empty device id selects create, and then the path carries no deviceId either.
    write(deviceId.isEmpty() ? api::deviceApi::create : api::deviceApi::update, args, std::move(done),
          &DeviceStore::reloadAll);
}

void DeviceStore::deleteDevice(const QString &deviceId, Done done)
{
    OperationArgs args = forProject();
    args.path.insert(QStringLiteral("deviceId"), deviceId);
    write(api::deviceApi::delete_, args, std::move(done), &DeviceStore::reloadAll);
}

void DeviceStore::moveDevice(const QString &deviceId, const QString &targetGroupId, Done done)
{
    OperationArgs args = forProject();
    args.path.insert(QStringLiteral("deviceId"), deviceId);
    // No group: the device goes to the top level.
    args.json = QJsonObject{{QStringLiteral("targetGroupId"),
                             targetGroupId.isEmpty() ? QJsonValue() : QJsonValue(targetGroupId)}};
    write(api::deviceApi::move, args, std::move(done), &DeviceStore::reloadAll);
}

void DeviceStore::syncTemplate(const QJsonObject &device, Done done)
{
    OperationArgs args = forProject();
    args.path.insert(QStringLiteral("deviceId"), rest::text(device.value(QStringLiteral("id"))));
    args.path.insert(QStringLiteral("templateId"), rest::text(device.value(QStringLiteral("templateId"))));
    // Only the device rows are fetched again; the other device writes also reload the group tree.
    write(api::deviceApi::applyTemplate, args, std::move(done), &DeviceStore::reloadDevices);
}

void DeviceStore::saveGroup(const QString &groupId, const QJsonObject &body, Done done)
{
    const QString parentId = rest::text(body.value(QStringLiteral("parentId")));
    // The check is for existing groups only, since a new one has no children that could form a
    // cycle. On refusal done runs before saveGroup returns.
    if (!groupId.isEmpty() && !m_groups.canMoveUnder(groupId, parentId)) {
        RestReply refused;
        refused.message = msg(QStringLiteral("system.devices.errorGroupCycle"));
        done(refused);
        return;
    }
    OperationArgs args = forProject();
    args.json = body;
    if (!groupId.isEmpty())
        args.path.insert(QStringLiteral("groupId"), groupId);
    write(groupId.isEmpty() ? api::deviceApi::createGroup : api::deviceApi::updateGroup, args, std::move(done),
          &DeviceStore::fetchGroupTree);
}

void DeviceStore::deleteGroup(const QString &groupId, bool confirm, Done done)
{
    OperationArgs args = forProject();
    args.path.insert(QStringLiteral("groupId"), groupId);
    // The parameter is left out rather than sent as false.
    if (confirm)
        args.query.append({QStringLiteral("confirm"), QStringLiteral("true")});
    write(api::deviceApi::deleteGroup, args, std::move(done), &DeviceStore::reloadAll);
}

} // namespace velmora
