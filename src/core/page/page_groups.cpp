// Selection rules, group editing and the undoable group operations.
#include "core/page/base_page.h"

#include "core/page/page_changes.h"

namespace velmora {

std::vector<GraphicPtr> BasePage::getSelectionGraphics() const
{
    return resolve(m_selection.ids());
}

void BasePage::announceSelection(const QStringList &oldIds, std::optional<QString> picked, const QString &oldPrimary,
                                 bool cleared)
{
    emit selectionChanged({m_selection.ids(), oldIds, std::move(picked), oldPrimary, cleared});
}

void BasePage::selectGraphic(const QString &id)
{
    const QString oldPrimary = m_selection.primary();
    const QStringList oldIds = m_selection.ids();
    if (id.isEmpty()) {
        m_selection.clear();
    } else {
        if (!findGraphicById(id))
            return;
        const QString groupId = m_groups.getGroupForGraphic(id);
        // A click on a member picks its whole group, except while editing inside a group.
        if (!groupEditModeActive() && !groupId.isEmpty())
            m_selection.set(m_groups.getGroupMembers(groupId));
        else
            m_selection.set({id});
    }
    announceSelection(oldIds, id, oldPrimary);
}

void BasePage::selectMultipleGraphics(const QStringList &ids)
{
    const QStringList oldIds = m_selection.ids();
    QStringList existing;
    for (const QString &id : ids) {
        if (findGraphicById(id))
            existing << id;
    }
    m_selection.set(existing);
    announceSelection(oldIds);
}

void BasePage::addToSelection(const QString &id)
{
    const QStringList oldIds = m_selection.ids();
    if (findGraphicById(id) && m_selection.add(id))
        announceSelection(oldIds);
}

void BasePage::removeFromSelection(const QString &id)
{
    const QStringList oldIds = m_selection.ids();
    if (m_selection.remove(id))
        announceSelection(oldIds);
}

void BasePage::clearSelection()
{
    const QStringList oldIds = m_selection.ids();
    m_selection.clear();
    announceSelection(oldIds, std::nullopt, {}, true);
}

void BasePage::selectGroupMembers(const QString &groupId)
{
    selectMultipleGraphics(m_groups.getGroupMembers(groupId));
}

void BasePage::enterGroupEditMode(const QString &groupId)
{
    if (!m_groups.isGroup(groupId))
        return;
    m_editedGroupId = groupId;
    const QStringList members = m_groups.getGroupMembers(groupId);
    const QStringList oldIds = m_selection.ids();
    m_selection.set(members.isEmpty() ? QStringList() : QStringList{members.first()});
    announceSelection(oldIds);
    emit groupEditModeChanged(groupId, true);
}

void BasePage::exitGroupEditMode()
{
    const QString groupId = m_editedGroupId;
    m_editedGroupId.clear();
    if (m_groups.isGroup(groupId))
        selectGroupMembers(groupId);
    emit groupEditModeChanged({}, false);
}

void BasePage::toggleGroupEditMode(const QString &groupId)
{
    if (groupEditModeActive())
        exitGroupEditMode();
    else if (!groupId.isEmpty())
        enterGroupEditMode(groupId);
}

std::optional<QJsonObject> BasePage::groupGraphics(const QStringList &ids, const QString &name)
{
    const QJsonArray before = m_groups.toJSON();
    const std::optional<QJsonObject> group = m_groups.createGroup(ids, name);
    if (!group)
        return std::nullopt;
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, m_groups.toJSON(), true));
    const QString groupId = group->value(QStringLiteral("id")).toString();
    const QStringList members = m_groups.getGroupMembers(groupId);
    selectMultipleGraphics(members);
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
    const QStringList members = m_groups.ungroup(groupId);
    if (m_editedGroupId == groupId)
        m_editedGroupId.clear();
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, m_groups.toJSON(), false));
    selectMultipleGraphics(members);
    announce(PageChange(PageChange::Kind::GroupDeleted, members, PageChange::Group).inGroup(groupId));
    markDirty();
}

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
    const QString groupId = m_groups.getGroupForGraphic(graphicId);
    return changeGroups(
        false, [&] { return m_groups.removeFromGroup(graphicId); },
        PageChange(PageChange::Kind::GroupsChanged, {graphicId}).inGroup(groupId));
}

bool BasePage::renameGroup(const QString &groupId, const QString &name)
{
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
    changeGroups(
        true, [&] { return m_groups.setGroupField(groupId, flag, value, true); },
        PageChange(PageChange::Kind::GroupsChanged, {}, PageChange::VisibilityLock).inGroup(groupId),
        QStringLiteral("history.updateGroup"));
    for (const QString &id : m_groups.getGroupMembers(groupId))
        setFlag(id, flag, value);
    endBatch();
}

void BasePage::restoreGroups(const QJsonArray &groups)
{
    m_groups.fromJSON(groups);
    if (!m_groups.isGroup(m_editedGroupId))
        m_editedGroupId.clear();
    announce(PageChange(PageChange::Kind::GroupsChanged, {}, PageChange::Group));
    markDirty();
}

} // namespace velmora
