/*
 * Tracks which graphics are selected on one page and which group is being edited from inside. A
 * selecting method takes a copy of the old ids, changes m_selection and then calls announce(),
 * which emits the new and old ids together. Group edits and deletions go to the page first, and
 * the selection is adjusted afterwards. In the other direction, the page's changed signal runs
 * follow(), which drops ids and groups the page no longer has.
 */
#include "stores/page_edit_state.h"

#include "core/page/base_page.h"

namespace velmora {

// The page is held by reference, so it must outlive this object.
PageEditState::PageEditState(BasePage &page, QObject *parent) : QObject(parent), m_page(page)
{
    connect(&page, &BasePage::changed, this, &PageEditState::follow);
}

void PageEditState::follow(const PageChange &change)
{
    using Kind = PageChange::Kind;
    // Silent, as the page's own edits never announced what they took out of the selection.
    if (change.kind == Kind::Loaded || change.kind == Kind::Imported) {
        // A copy is walked, because remove() alters the selection during the loop.
        const QStringList ids = m_selection.ids();
        for (const QString &id : ids) {
            if (!m_page.findGraphicById(id))
                m_selection.remove(id);
        }
    } else if (change.kind == Kind::GraphicsRemoved) {
        for (const QString &id : change.graphicIds)
            m_selection.remove(id);
    }
    // Checked after every kind of change, since a group can vanish while its graphics stay, as
    // ungrouping does.
    if (!m_editedGroupId.isEmpty() && !m_page.groupManager().isGroup(m_editedGroupId))
        m_editedGroupId.clear();
}

// Ids the page cannot resolve are skipped, so the result can be shorter than the id list.
std::vector<GraphicPtr> PageEditState::selectedGraphics() const
{
    std::vector<GraphicPtr> graphics;
    graphics.reserve(size_t(m_selection.ids().size()));
    for (const QString &id : m_selection.ids()) {
        if (GraphicPtr g = m_page.findGraphicById(id))
            graphics.push_back(std::move(g));
    }
    return graphics;
}

void PageEditState::announce(const QStringList &oldIds, std::optional<QString> picked, const QString &oldPrimary,
                             bool cleared)
{
    // Reads the new ids from m_selection here, so callers must change the selection first and pass
    // old ids they saved before that.
    emit selectionChanged({m_selection.ids(), oldIds, std::move(picked), oldPrimary, cleared});
}

// With a group of a, b and c, picking b selects all three, but only b while any group is being
// edited; the signal names b as picked either way. An unknown id returns without a signal, while
// an empty one clears and still announces.
void PageEditState::selectGraphic(const QString &id)
{
    const QString oldPrimary = m_selection.primary();
    const QStringList oldIds = m_selection.ids();
    if (id.isEmpty()) {
        m_selection.clear();
    } else {
        if (!m_page.findGraphicById(id))
            return;
        const GroupManager &groups = m_page.groupManager();
        const QString groupId = groups.getGroupForGraphic(id);
        if (!groupEditModeActive() && !groupId.isEmpty())
            m_selection.set(groups.getGroupMembers(groupId));
        else
            m_selection.set({id});
    }
    announce(oldIds, id, oldPrimary);
}

void PageEditState::selectMultipleGraphics(const QStringList &ids)
{
    const QStringList oldIds = m_selection.ids();
    QStringList existing;
    for (const QString &id : ids) {
        if (m_page.findGraphicById(id))
            existing << id;
    }
    m_selection.set(existing);
    announce(oldIds);
}

void PageEditState::addToSelection(const QString &id)
{
    const QStringList oldIds = m_selection.ids();
    if (m_page.findGraphicById(id) && m_selection.add(id))
        announce(oldIds);
}

void PageEditState::removeFromSelection(const QString &id)
{
    const QStringList oldIds = m_selection.ids();
    if (m_selection.remove(id))
        announce(oldIds);
}

void PageEditState::toggleSelection(const QString &id)
{
    if (m_selection.contains(id))
        removeFromSelection(id);
    else
        addToSelection(id);
}

// The cleared flag marks an explicit clear; deleteSelectedGraphics() also ends with nothing
// selected but leaves the flag false.
void PageEditState::clearSelection()
{
    const QStringList oldIds = m_selection.ids();
    m_selection.clear();
    announce(oldIds, std::nullopt, {}, true);
}

void PageEditState::selectGroupMembers(const QString &groupId)
{
    selectMultipleGraphics(m_page.groupManager().getGroupMembers(groupId));
}

void PageEditState::deleteSelectedGraphics()
{
    // Saved before the removal, because follow() silently takes removed graphics out of
    // m_selection and the old ids would then be lost to the signal.
    const QStringList ids = m_selection.ids();
    if (ids.isEmpty())
        return;
    m_page.removeGraphics(ids);
    m_selection.clear();
    announce(ids);
}

std::optional<QJsonObject> PageEditState::groupGraphics(const QStringList &ids, const QString &name)
{
    std::optional<QJsonObject> group = m_page.groupGraphics(ids, name);
    if (group)
        selectGroupMembers(group->value(QStringLiteral("id")).toString());
    return group;
}

void PageEditState::ungroupGraphic(const QString &groupId)
{
    if (!m_page.groupManager().isGroup(groupId))
        return;
    // Read before ungrouping, as the group cannot be asked for its members afterwards.
    const QStringList members = m_page.groupManager().getGroupMembers(groupId);
    m_page.ungroupGraphic(groupId);
    selectMultipleGraphics(members);
}

bool PageEditState::removeFromGroup(const QString &graphicId)
{
    if (!m_page.removeFromGroup(graphicId))
        return false;
    selectMultipleGraphics({graphicId});
    return true;
}

void PageEditState::enterGroupEditMode(const QString &groupId)
{
    const GroupManager &groups = m_page.groupManager();
    if (!groups.isGroup(groupId))
        return;
    // Set before the signals, so a slot on selectionChanged already sees group editing as active.
    // Only the first member starts out selected.
    m_editedGroupId = groupId;
    const QStringList members = groups.getGroupMembers(groupId);
    const QStringList oldIds = m_selection.ids();
    m_selection.set(members.isEmpty() ? QStringList() : QStringList{members.first()});
    announce(oldIds);
    emit groupEditModeChanged(groupId, true);
}

void PageEditState::exitGroupEditMode()
{
    const QString groupId = m_editedGroupId;
    // Cleared before the members are selected, so listeners see the mode as ended. If the group is
    // gone, the selection stays as it is.
    m_editedGroupId.clear();
    if (m_page.groupManager().isGroup(groupId))
        selectGroupMembers(groupId);
    emit groupEditModeChanged({}, false);
}

void PageEditState::toggleGroupEditMode(const QString &groupId)
{
    // While a group is being edited the argument is ignored: passing another group's id only
    // leaves the current one, and a second call enters the other.
    if (groupEditModeActive())
        exitGroupEditMode();
    else if (!groupId.isEmpty())
        enterGroupEditMode(groupId);
}

} // namespace velmora
