#pragma once

#include "core/base/result.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// The page's groups: records {id, name, expanded, locked, visible, children,
// parentId, transform}. Membership lives only here; `children` holds graphic
// ids and child group ids. Graphics are never removed by group operations.
class GroupManager
{
public:
    // Nesting deeper than this is refused on load.
    static constexpr int MAX_GROUP_DEPTH = 32;

    using GraphicExists = std::function<bool(const QString &id)>;
    using IdFactory = std::function<QString()>;

    GroupManager(GraphicExists graphicExists, IdFactory newGroupId);

    // Members that name no graphic are dropped; without any member the group is
    // refused unless it goes into an existing parent.
    std::optional<QJsonObject> createGroup(const QStringList &graphicIds, const QString &name = {},
                                           const QString &parentId = {});
    QJsonObject createContainerGroup(const QString &name = {}, const QString &parentId = {});
    bool deleteGroup(const QString &groupId);
    // The former members (recursively); the group and its child groups are gone.
    QStringList ungroup(const QString &groupId);
    bool addToGroup(const QString &graphicId, const QString &groupId);
    bool removeFromGroup(const QString &graphicId);

    // Writes one field of the group's record ("name", "locked", "visible",
    // "expanded"), and with `withSubgroups` of every group below it too.
    bool setGroupField(const QString &groupId, const QString &key, const QJsonValue &value, bool withSubgroups = false);

    std::optional<QJsonObject> getGroup(const QString &groupId) const;
    bool isGroup(const QString &id) const { return m_groups.contains(id); }
    // Direct group of a graphic or child group; empty when none.
    QString getGroupForGraphic(const QString &id) const;
    QString getRootGroup(const QString &graphicId) const;
    // Graphic members in `children` order, descending into child groups; ids
    // that no longer name graphics are skipped.
    QStringList getGroupMembers(const QString &groupId) const;
    // The group and every group below it, parents first.
    QStringList getGroupTree(const QString &groupId) const;
    QStringList groupIds() const { return m_order; }

    // Copies the group and its child groups under fresh ids, with members
    // mapped through `graphicIdMap` (old graphic id -> copy id). Answers the new top id.
    QString duplicateTree(const QString &groupId, const QHash<QString, QString> &graphicIdMap, const QString &topName);

    QJsonArray toJSON() const;
    // Loads the records; cycles, over-deep nesting, duplicate ids and malformed
    // records are left out and named in the failure text, the rest loads.
    Status fromJSON(const QJsonArray &records);
    void clear();

private:
    void insertRecord(const QJsonObject &record);
    void detachChild(const QString &childId);
    void appendChild(const QString &groupId, const QString &childId);
    void collectMembers(const QString &groupId, QStringList &out, int depth) const;
    void rebuildIndex();
    QString defaultName() const;

    GraphicExists m_graphicExists;
    IdFactory m_newGroupId;
    QHash<QString, QJsonObject> m_groups;
    QStringList m_order;
    QHash<QString, QString> m_parentOf; // child id -> group whose children hold it
};

} // namespace velmora
