// The undoable group operations.
#include "core/page/base_page.h"

#include "core/page/page_changes.h"

namespace velmora {

// Keeps a JSON snapshot of all groups from before and after the change, and the history entry
// holds both. When createGroup gives nothing, the method leaves before any history entry,
// announcement or dirty mark.
std::optional<QJsonObject> BasePage::groupGraphics(const QStringList &ids, const QString &name)
{
    const QJsonArray before = m_groups.toJSON();
    const std::optional<QJsonObject> group = m_groups.createGroup(ids, name);
    if (!group)
        return std::nullopt;
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, m_groups.toJSON(), true));
    // The members are read back from the group set rather than taken from ids, so the announcement
    // names what the group really holds.
    const QString groupId = group->value(QStringLiteral("id")).toString();
    const QStringList members = m_groups.getGroupMembers(groupId);
    announce(
        PageChange(PageChange::Kind::GroupCreated, members, PageChange::Group).withValues(*group).inGroup(groupId));
    markDirty();
    return group;
}

void BasePage::ungroupGraphic(const QString &groupId)
{
    if (!m_groups.isGroup(groupId))
        return;
    const QJsonArray before = m_groups.toJSON();
    // The snapshot above has to come first because this call dissolves the group. Its return value
    // supplies the members for the announcement.
    const QStringList members = m_groups.ungroup(groupId);
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, m_groups.toJSON(), false));
    announce(PageChange(PageChange::Kind::GroupDeleted, members, PageChange::Group).inGroup(groupId));
    markDirty();
}

// Shared path for the smaller group edits. A history entry, announcement and dirty mark follow
// only if the callback succeeds and the groups' JSON differs afterwards, so renaming a group to
// its present name returns false and leaves no undo step.
bool BasePage::changeGroups(bool isGrouping, const std::function<bool()> &change, PageChange announced,
                            const QString &description)
{
    const QJsonArray before = m_groups.toJSON();
    if (!change())
        return false;
    const QJsonArray after = m_groups.toJSON();
    if (after == before)
        return false;
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, after, isGrouping, description));
    announced.flags |= PageChange::Group;
    announce(announced);
    markDirty();
    return true;
}

bool BasePage::addToGroup(const QString &graphicId, const QString &groupId)
{
    return changeGroups(
        true, [&] { return m_groups.addToGroup(graphicId, groupId); },
        PageChange(PageChange::Kind::GroupsChanged, {graphicId}).inGroup(groupId));
}

bool BasePage::removeFromGroup(const QString &graphicId)
{
    // Looked up before the removal, since afterwards the graphic no longer leads to its group.
    const QString groupId = m_groups.getGroupForGraphic(graphicId);
    return changeGroups(
        false, [&] { return m_groups.removeFromGroup(graphicId); },
        PageChange(PageChange::Kind::GroupsChanged, {graphicId}).inGroup(groupId));
}

bool BasePage::renameGroup(const QString &groupId, const QString &name)
{
    // "  Header " is stored as "Header", and a name of spaces alone is refused.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return changeGroups(
        true, [&] { return m_groups.setGroupField(groupId, QStringLiteral("name"), trimmed); },
        PageChange(PageChange::Kind::GroupsChanged).inGroup(groupId), QStringLiteral("history.renameGroup"));
}

void BasePage::setGroupLocked(const QString &groupId, bool locked)
{
    setGroupFlag(groupId, QStringLiteral("locked"), locked);
}
void BasePage::setGroupVisible(const QString &groupId, bool visible)
{
    setGroupFlag(groupId, QStringLiteral("visible"), visible);
}

void BasePage::setGroupFlag(const QString &groupId, const QString &flag, bool value)
{
    if (!m_groups.isGroup(groupId))
        return;
    // The group records and the members' own flags change together, so undo
    // never shows a locked group of unlocked graphics.
    startBatch(flag == QLatin1String("locked") ? QStringLiteral("history.lockGroup")
                                               : QStringLiteral("history.groupVisibility"));
    // The result is not checked: a group that already has this value still passes it on to members
    // that may differ.
    changeGroups(
        true, [&] { return m_groups.setGroupField(groupId, flag, value, true); },
        PageChange(PageChange::Kind::GroupsChanged, {}, PageChange::VisibilityLock).inGroup(groupId),
        QStringLiteral("history.updateGroup"));
    for (const QString &id : m_groups.getGroupMembers(groupId))
        setFlag(id, flag, value);
    endBatch();
}

// Swaps in a whole set of group records without saving a history entry. The announcement names no
// group or members, as the change may touch several.
void BasePage::restoreGroups(const QJsonArray &groups)
{
    m_groups.fromJSON(groups);
    announce(PageChange(PageChange::Kind::GroupsChanged, {}, PageChange::Group));
    markDirty();
}

} // namespace velmora
