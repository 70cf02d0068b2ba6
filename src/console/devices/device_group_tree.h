#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

struct DeviceGroup
{
    QString id;
    QString name;
    QString description;
    QString parentId; // empty at the top level
    int deviceCount = 0;
};

// A project's device groups as a tree. Reads the nested tree reply
// ({group, children, devices} nodes, or groups with `children`) and flat lists
// with `parentId`; a parent that would close a loop is dropped to the top.
class DeviceGroupTree
{
public:
    struct Row
    {
        DeviceGroup group;
        int depth = 0;
    };

    static DeviceGroupTree fromReply(const QJsonValue &data);

    bool isEmpty() const { return m_groups.isEmpty(); }
    const QList<DeviceGroup> &groups() const { return m_groups; }
    const DeviceGroup *find(const QString &id) const;
    QList<DeviceGroup> children(const QString &parentId) const;
    // Every group in tree order with its depth (for indented lists).
    QList<Row> rows() const;
    // Whether `id` is `ancestorId` or lies below it.
    bool isWithin(const QString &id, const QString &ancestorId) const;
    // Whether group `id` may hang under `parentId` (empty: the top level): never under itself or its descendants.
    bool canMoveUnder(const QString &id, const QString &parentId) const;
    // The parents a group may take: every group except itself and what lies below it.
    QList<Row> parentChoices(const QString &editedId) const;

private:
    void add(DeviceGroup group);
    void readNode(const QJsonObject &node, const QString &parentId, int depth);

    QList<DeviceGroup> m_groups;
};

} // namespace velmora
