/*
 * Keeps groups as a tree of JSON records, each listing graphics and subgroups as its children. A
 * nesting is stored twice, in the parent's child list and in the subgroup's "parentId", while an
 * index maps a child id back to the group listing it, so an edit has to keep all three in step. A
 * separate id list gives the groups their order, which saving and tree walks follow. Graphics are
 * known here only by id and checked through a callback. Loading replaces the whole state and cuts
 * loops in the parent links, because recursive deletion would not end on them.
 */
#include "core/page/group_manager.h"

#include <QDebug>
#include <QSet>

namespace velmora {
namespace {

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kChildren = QStringLiteral("children");
const QString kParentId = QStringLiteral("parentId");

QStringList childIds(const QJsonObject &group)
{
    QStringList ids;
    for (const QJsonValue &v : group.value(kChildren).toArray())
        ids << v.toString();
    return ids;
}

QString parentOf(const QJsonObject &group)
{
    return group.value(kParentId).toString();
}

// A top-level group stores JSON null, which parentOf reads back as an empty string.
QJsonValue parentValue(const QString &parentId)
{
    return parentId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(parentId);
}

QJsonObject newRecord(const QString &id, const QString &name, const QStringList &children, const QString &parentId)
{
    return QJsonObject{
        {kId, id},
        {kName, name},
        {QStringLiteral("expanded"), true},
        {QStringLiteral("locked"), false},
        {QStringLiteral("visible"), true},
        {kChildren, QJsonArray::fromStringList(children)},
        {kParentId, parentValue(parentId)},
        {QStringLiteral("transform"), QJsonObject{{QStringLiteral("x"), 0},
                                                  {QStringLiteral("y"), 0},
                                                  {QStringLiteral("scaleX"), 1},
                                                  {QStringLiteral("scaleY"), 1},
                                                  {QStringLiteral("rotation"), 0}}},
    };
}

} // namespace

// Both callbacks are kept and called during later edits and lookups, so whatever they refer to
// must live as long as this object.
GroupManager::GroupManager(GraphicExists graphicExists, IdFactory newGroupId) :
    m_graphicExists(std::move(graphicExists)),
    m_newGroupId(std::move(newGroupId))
{
}

// Counts the groups present at the time of the call: with two groups the next is "Group 3".
QString GroupManager::defaultName() const
{
    return QStringLiteral("Group %1").arg(m_order.size() + 1);
}

void GroupManager::insertRecord(const QJsonObject &record)
{
    const QString id = record.value(kId).toString();
    // A record put in under a known id keeps its place in the order.
    if (!m_groups.contains(id))
        m_order << id;
    m_groups.insert(id, record);
    for (const QString &child : childIds(record))
        m_parentOf.insert(child, id);
}

// Does not take the child out of a former group; a caller moving a graphic has to call detachChild
// first, or two groups would list it.
void GroupManager::appendChild(const QString &groupId, const QString &childId)
{
    QJsonObject group = m_groups.value(groupId);
    QJsonArray children = group.value(kChildren).toArray();
    if (!children.contains(QJsonValue(childId)))
        children.append(childId);
    group.insert(kChildren, children);
    m_groups.insert(groupId, group);
    m_parentOf.insert(childId, groupId);
}

// Takes a child out of the group listing it and deletes that group once it is empty. With g1
// holding only a, detaching a removes g1 too. This does not climb further: deleteGroup edits the
// parent's list directly, so a parent left without children stays.
void GroupManager::detachChild(const QString &childId)
{
    const QString groupId = m_parentOf.take(childId);
    if (groupId.isEmpty() || !m_groups.contains(groupId))
        return;
    QJsonObject group = m_groups.value(groupId);
    QStringList children = childIds(group);
    children.removeAll(childId);
    group.insert(kChildren, QJsonArray::fromStringList(children));
    m_groups.insert(groupId, group);
    if (children.isEmpty())
        deleteGroup(groupId);
}

// Unknown and repeated ids are dropped. A group without graphics is made only beneath an existing
// parent; otherwise the call answers nullopt and changes nothing.
std::optional<QJsonObject> GroupManager::createGroup(const QStringList &graphicIds, const QString &name,
                                                     const QString &parentId)
{
    QStringList kept;
    for (const QString &id : graphicIds) {
        if (!kept.contains(id) && m_graphicExists(id))
            kept << id;
    }
    const bool parentExists = m_groups.contains(parentId);
    if (kept.isEmpty() && !parentExists) {
        qWarning().noquote() << "[GroupManager.createGroup] no valid IDs in graphicMap!";
        return std::nullopt;
    }
    // Leaving the old groups first keeps a graphic in one group at a time. It may also delete
    // groups, which the default name then no longer counts: regrouping the sole graphic of the
    // only group gives "Group 1" again.
    for (const QString &id : kept)
        detachChild(id);
    const QJsonObject record = newRecord(m_newGroupId(), name.isEmpty() ? defaultName() : name, kept,
                                         parentExists ? parentId : QString());
    insertRecord(record);
    if (parentExists)
        appendChild(parentId, record.value(kId).toString());
    return m_groups.value(record.value(kId).toString());
}

// Starts out empty, even at the top level. It survives that way because a group is removed for
// being empty only when detachChild takes its last child.
QJsonObject GroupManager::createContainerGroup(const QString &name, const QString &parentId)
{
    const bool parentExists = m_groups.contains(parentId);
    const QJsonObject record = newRecord(m_newGroupId(), name.isEmpty() ? defaultName() : name, {},
                                         parentExists ? parentId : QString());
    insertRecord(record);
    if (parentExists)
        appendChild(parentId, record.value(kId).toString());
    return record;
}

// Deletes the group with its subgroups at all levels. Their graphics end up in no group; they do
// not move up to the parent.
bool GroupManager::deleteGroup(const QString &groupId)
{
    if (!m_groups.contains(groupId))
        return false;
    const QString parentId = parentOf(m_groups.value(groupId));
    if (m_groups.contains(parentId)) {
        QJsonObject parent = m_groups.value(parentId);
        QStringList children = childIds(parent);
        children.removeAll(groupId);
        parent.insert(kChildren, QJsonArray::fromStringList(children));
        m_groups.insert(parentId, parent);
    }
    m_parentOf.remove(groupId);
    // The recursion removes ids from m_order, so the loop walks a copy. Ids already deleted by
    // then read as empty records and match no parent.
    const QStringList order = m_order;
    for (const QString &id : order) {
        if (id != groupId && parentOf(m_groups.value(id)) == groupId)
            deleteGroup(id);
    }
    // Subgroups are gone by now; what still points here are the graphics, whose entries would
    // otherwise name a deleted group.
    for (auto it = m_parentOf.begin(); it != m_parentOf.end();) {
        if (it.value() == groupId)
            it = m_parentOf.erase(it);
        else
            ++it;
    }
    m_groups.remove(groupId);
    m_order.removeAll(groupId);
    return true;
}

QStringList GroupManager::ungroup(const QString &groupId)
{
    // Has to be read before the deletion, which discards the child lists. Graphics of nested
    // subgroups are included, as those subgroups go too.
    const QStringList members = getGroupMembers(groupId);
    deleteGroup(groupId);
    return members;
}

bool GroupManager::addToGroup(const QString &graphicId, const QString &groupId)
{
    if (!m_groups.contains(groupId) || !m_graphicExists(graphicId) || m_parentOf.value(graphicId) == groupId)
        return false;
    detachChild(graphicId);
    // Detaching can delete the old group together with its subgroups, so the target is checked
    // again. appendChild on a missing id would store a record holding nothing but children and
    // absent from m_order.
    if (!m_groups.contains(groupId))
        return false;
    appendChild(groupId, graphicId);
    return true;
}

bool GroupManager::removeFromGroup(const QString &graphicId)
{
    if (!m_parentOf.contains(graphicId))
        return false;
    detachChild(graphicId);
    return true;
}

std::optional<QJsonObject> GroupManager::getGroup(const QString &groupId) const
{
    if (!m_groups.contains(groupId))
        return std::nullopt;
    return m_groups.value(groupId);
}

QString GroupManager::getGroupForGraphic(const QString &id) const
{
    const QString groupId = m_parentOf.value(id);
    return m_groups.contains(groupId) ? groupId : QString();
}

// Climbs the "parentId" links from the graphic's own group until a parent is empty or unknown. An
// ungrouped graphic gives an empty string.
QString GroupManager::getRootGroup(const QString &graphicId) const
{
    QString current = getGroupForGraphic(graphicId);
    for (int depth = 0; depth < MAX_GROUP_DEPTH && !current.isEmpty(); ++depth) {
        const QString parent = parentOf(m_groups.value(current));
        if (!m_groups.contains(parent))
            return current;
        current = parent;
    }
    return current;
}

// Walks depth first in child order, so [a, sub[b, c], d] gives a, b, c, d. The depth limit ends
// the walk on child lists that loop, since fromJSON looks for loops only in the parent links.
void GroupManager::collectMembers(const QString &groupId, QStringList &out, int depth) const
{
    if (depth > MAX_GROUP_DEPTH)
        return;
    for (const QString &child : childIds(m_groups.value(groupId))) {
        if (m_groups.contains(child))
            collectMembers(child, out, depth + 1);
        else if (m_graphicExists(child) && !out.contains(child))
            out << child;
    }
}

QStringList GroupManager::getGroupMembers(const QString &groupId) const
{
    QStringList members;
    if (m_groups.contains(groupId))
        collectMembers(groupId, members, 0);
    return members;
}

// Id, children and parent are refused because the map key, the index and other records mirror
// them; changing one here would leave those behind.
bool GroupManager::setGroupField(const QString &groupId, const QString &key, const QJsonValue &value,
                                 bool withSubgroups)
{
    if (!m_groups.contains(groupId) || key == kId || key == kChildren || key == kParentId)
        return false;
    for (const QString &id : withSubgroups ? getGroupTree(groupId) : QStringList{groupId})
        m_groups[id].insert(key, value);
    return true;
}

// The list is result and queue at once: each entry appends the groups naming it as parent, so a
// parent comes before its subgroups. For A with B and C, and D under B, it gives A, B, C, D.
QStringList GroupManager::getGroupTree(const QString &groupId) const
{
    QStringList tree;
    if (!m_groups.contains(groupId))
        return tree;
    tree << groupId;
    for (int i = 0; i < tree.size() && tree.size() <= m_order.size(); ++i) {
        for (const QString &id : m_order) {
            if (parentOf(m_groups.value(id)) == tree.at(i) && !tree.contains(id))
                tree << id;
        }
    }
    return tree;
}

// `graphicIdMap` leads from original graphics to their copies; children without a copy are left
// out. Only the top group is renamed. An unknown group copies nothing and gives an empty id.
QString GroupManager::duplicateTree(const QString &groupId, const QHash<QString, QString> &graphicIdMap,
                                    const QString &topName)
{
    const QStringList tree = getGroupTree(groupId);
    QHash<QString, QString> groupIdMap;
    // New ids are handed out before any record is copied, since children and parents refer to each
    // other. None is inserted until the next loop, so the factory must not repeat an id in
    // between.
    for (const QString &oldId : tree)
        groupIdMap.insert(oldId, m_newGroupId());
    for (const QString &oldId : tree) {
        QJsonObject copy = m_groups.value(oldId);
        QStringList children;
        for (const QString &child : childIds(copy)) {
            const QString mapped = groupIdMap.value(child, graphicIdMap.value(child));
            if (!mapped.isEmpty())
                children << mapped;
        }
        copy.insert(kId, groupIdMap.value(oldId));
        copy.insert(kChildren, QJsonArray::fromStringList(children));
        if (oldId == groupId) {
            copy.insert(kName, topName);
            // The copy sits beside the original, under the same parent.
            const QString parentId = parentOf(copy);
            insertRecord(copy);
            if (m_groups.contains(parentId))
                appendChild(parentId, groupIdMap.value(oldId));
        } else {
            copy.insert(kParentId, groupIdMap.value(parentOf(copy)));
            insertRecord(copy);
        }
    }
    return groupIdMap.value(groupId);
}

QJsonArray GroupManager::toJSON() const
{
    QJsonArray records;
    for (const QString &id : m_order)
        records.append(m_groups.value(id));
    return records;
}

void GroupManager::clear()
{
    m_groups.clear();
    m_order.clear();
    m_parentOf.clear();
}

// Derives the index from the child lists, not from "parentId". A child listed by two groups
// belongs to the later one in m_order.
void GroupManager::rebuildIndex()
{
    m_parentOf.clear();
    for (const QString &id : m_order) {
        for (const QString &child : childIds(m_groups.value(id)))
            m_parentOf.insert(child, id);
    }
}

// Drops what was held before, then loads what it can. A failure status lists the records skipped
// or cut; the others are loaded all the same.
Status GroupManager::fromJSON(const QJsonArray &records)
{
    clear();
    QStringList problems;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString id = record.value(kId).toString();
        const QJsonValue parent = record.value(kParentId);
        const bool wellFormed = value.isObject() && !id.isEmpty() && record.value(kChildren).isArray()
                                && (parent.isNull() || parent.isUndefined() || parent.isString());
        // Of two records with the same id the first one stays.
        if (!wellFormed || m_groups.contains(id)) {
            problems << QStringLiteral("malformed or duplicate group \"%1\"").arg(id);
            continue;
        }
        m_order << id;
        m_groups.insert(id, record);
    }
    // A parent chain that loops or runs too deep is cut at the record that closes it.
    for (const QString &id : m_order) {
        // The walk starts at each record in turn, and the start is what gets cut. If A and B name
        // each other and A comes first, the walk goes A, B, A and clears A's parent; B then stays
        // beneath A, and its own walk ends there.
        QSet<QString> seen{id};
        QString current = parentOf(m_groups.value(id));
        int depth = 0;
        while (m_groups.contains(current)) {
            if (seen.contains(current) || ++depth > MAX_GROUP_DEPTH) {
                QJsonObject record = m_groups.value(id);
                const QString cutParent = parentOf(record);
                record.insert(kParentId, QJsonValue::Null);
                m_groups.insert(id, record);
                // The former parent must stop listing the record too, or the index built below
                // would still place it there.
                QJsonObject parent = m_groups.value(cutParent);
                QStringList children = childIds(parent);
                children.removeAll(id);
                parent.insert(kChildren, QJsonArray::fromStringList(children));
                m_groups.insert(cutParent, parent);
                problems << QStringLiteral("group \"%1\" is nested in itself or too deep").arg(id);
                break;
            }
            seen.insert(current);
            current = parentOf(m_groups.value(current));
        }
    }
    // Comes last because the cuts above change child lists.
    rebuildIndex();
    if (problems.isEmpty())
        return {};
    return Status::failure(problems.join(QStringLiteral("; ")));
}

} // namespace velmora
