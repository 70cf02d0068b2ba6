// Selection rules, group editing and the undoable group operations.
#include "core/page/base_page.h"

#include "core/graphics/editor_events.h"
#include "core/page/page_changes.h"

namespace velmora {

std::vector<GraphicPtr> BasePage::getSelectionGraphics() const
{
    return resolve(m_selection.ids());
}

void BasePage::announceSelection(const QStringList &oldIds)
{
    emitEvent(Events::SELECTION_CHANGED, {{QStringLiteral("selectedGraphicIds"), m_selection.ids()},
                                          {QStringLiteral("oldSelectedGraphicIds"), oldIds}});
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
    emitEvent(Events::GRAPHIC_SELECTED,
              {{QStringLiteral("graphicId"), id}, {QStringLiteral("oldGraphicId"), oldPrimary}});
    announceSelection(oldIds);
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
    emitEvent(Events::SELECTION_CLEARED, {{QStringLiteral("oldSelectedGraphicIds"), oldIds}});
    announceSelection(oldIds);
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
    emitEvent(Events::GROUP_EDIT_MODE_CHANGED,
              {{QStringLiteral("groupId"), groupId}, {QStringLiteral("active"), true}});
}

void BasePage::exitGroupEditMode()
{
    const QString groupId = m_editedGroupId;
    m_editedGroupId.clear();
    if (m_groups.isGroup(groupId))
        selectGroupMembers(groupId);
    emitEvent(Events::GROUP_EDIT_MODE_CHANGED, {{QStringLiteral("active"), false}});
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
    selectMultipleGraphics(m_groups.getGroupMembers(group->value(QStringLiteral("id")).toString()));
    emitEvent(Events::GROUP_CREATED, {{QStringLiteral("group"), group->toVariantMap()}});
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
    emitEvent(Events::GROUP_DELETED, {{QStringLiteral("groupId"), groupId}, {QStringLiteral("keepGraphics"), true}});
    markDirty();
}

bool BasePage::changeGroups(bool isGrouping, const std::function<bool()> &change, const QString &description)
{
    const QJsonArray before = m_groups.toJSON();
    if (!change())
        return false;
    const QJsonArray after = m_groups.toJSON();
    if (after == before)
        return false;
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, after, isGrouping, description));
    emitEvent(Events::GROUP_UPDATED, {});
    markDirty();
    return true;
}

bool BasePage::addToGroup(const QString &graphicId, const QString &groupId)
{
    return changeGroups(true, [&] { return m_groups.addToGroup(graphicId, groupId); });
}

bool BasePage::removeFromGroup(const QString &graphicId)
{
    return changeGroups(false, [&] { return m_groups.removeFromGroup(graphicId); });
}

bool BasePage::renameGroup(const QString &groupId, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return changeGroups(
        true, [&] { return m_groups.setGroupField(groupId, QStringLiteral("name"), trimmed); },
        QStringLiteral("history.renameGroup"));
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
    emitEvent(Events::GROUP_UPDATED, {});
    markDirty();
}

} // namespace velmora
