/*
 * Flattens a server reply into one list of groups linked by parent id and answers tree questions
 * by scanning that list. fromReply has to run its two passes in order: reading collects the
 * groups, then the parent check cuts bad links, which it can judge only once the whole list is in.
 * rows recurses with no limit of its own and so depends on that check.
 */
#include "console/devices/device_group_tree.h"

#include "console/rest_gateway.h"

#include <QJsonArray>
#include <QSet>

#include <functional>

namespace velmora {

namespace {
constexpr int MAX_DEPTH = 64; // a hostile reply cannot recurse without end
} // namespace

void DeviceGroupTree::add(DeviceGroup group)
{
    // The first group with an id wins and repeats are dropped. An empty id has to stay out: it
    // stands for the top level, so such a group would be its own child and rows would never end.
    if (group.id.isEmpty() || find(group.id))
        return;
    m_groups.append(std::move(group));
}

void DeviceGroupTree::readNode(const QJsonObject &node, const QString &parentId, int depth)
{
    if (depth > MAX_DEPTH)
        return;
    const QJsonObject g = node.value(QStringLiteral("group")).isObject() ? node.value(QStringLiteral("group")).toObject()
                                                                          : node;
    DeviceGroup group;
    group.id = rest::text(g.value(QStringLiteral("id")));
    group.name = g.value(QStringLiteral("name")).toString();
    group.description = g.value(QStringLiteral("description")).toString();
    const QString ownParent = rest::text(g.value(QStringLiteral("parentId")));
    // Nesting outranks the node's own parentId, which counts only when no parent id came down, as
    // for the entries of a flat list.
    group.parentId = parentId.isEmpty() ? ownParent : parentId;
    const QJsonValue devices = node.value(QStringLiteral("devices"));
    group.deviceCount = devices.isArray() ? int(devices.toArray().size())
                                          : g.value(QStringLiteral("deviceCount")).toInt();
    // Copied first because the move below may empty group, and the children still need the id.
    const QString id = group.id;
    add(std::move(group));
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        readNode(child.toObject(), id, depth + 1);
}

DeviceGroupTree DeviceGroupTree::fromReply(const QJsonValue &data)
{
    QJsonArray nodes = data.toArray();
    if (data.isObject()) {
        for (const char *member : {"tree", "groups", "nodes", "items"}) {
            if (data.toObject().value(QLatin1String(member)).isArray()) {
                nodes = data.toObject().value(QLatin1String(member)).toArray();
                break;
            }
        }
    }
    DeviceGroupTree tree;
    for (const QJsonValue &node : nodes)
        tree.readNode(node.toObject(), {}, 0);
    // Parents that are missing or that would close a loop leave the group at the top.
    for (DeviceGroup &g : tree.m_groups) {
        if (g.parentId.isEmpty())
            continue;
        // With A under B and B under A, the walk from A goes to B and back to A, so A moves to the
        // top; B is then checked against the changed list and stays under A.
        QSet<QString> seen{g.id};
        QString at = g.parentId;
        while (!at.isEmpty()) {
            const DeviceGroup *p = tree.find(at);
            if (!p || seen.contains(at)) {
                g.parentId.clear();
                break;
            }
            seen.insert(at);
            at = p->parentId;
        }
    }
    return tree;
}

const DeviceGroup *DeviceGroupTree::find(const QString &id) const
{
    for (const DeviceGroup &g : m_groups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

QList<DeviceGroup> DeviceGroupTree::children(const QString &parentId) const
{
    QList<DeviceGroup> found;
    for (const DeviceGroup &g : m_groups) {
        if (g.parentId == parentId)
            found.append(g);
    }
    return found;
}

QList<DeviceGroupTree::Row> DeviceGroupTree::rows() const
{
    QList<Row> out;
    const std::function<void(const QString &, int)> walk = [&](const QString &parent, int depth) {
        for (const DeviceGroup &g : children(parent)) {
            out.append({g, depth});
            walk(g.id, depth + 1);
        }
    };
    walk({}, 0);
    return out;
}

bool DeviceGroupTree::isWithin(const QString &id, const QString &ancestorId) const
{
    QString at = id;
    // A loop-free chain has at most one step per group, so the guard only ends a walk that would
    // circle.
    for (int guard = 0; !at.isEmpty() && guard <= m_groups.size(); ++guard) {
        if (at == ancestorId)
            return true;
        const DeviceGroup *g = find(at);
        at = g ? g->parentId : QString();
    }
    return false;
}

bool DeviceGroupTree::canMoveUnder(const QString &id, const QString &parentId) const
{
    return parentId.isEmpty() || id.isEmpty() || !isWithin(parentId, id);
}

QList<DeviceGroupTree::Row> DeviceGroupTree::parentChoices(const QString &editedId) const
{
    QList<Row> choices;
    for (const Row &r : rows()) {
        if (canMoveUnder(editedId, r.group.id))
            choices.append(r);
    }
    return choices;
}

} // namespace velmora
