/*
 * Carries out the actions of the layer tree on one page. Reading the tree goes through the
 * layer_rows helpers, changes to single graphics go to the page, and selection, grouping and
 * ungrouping go to the edit state. The page is taken from that edit state at construction, so both
 * sides work on the same graphics. Rows are not cached: they are built again on each call, so a
 * caller must ask again after a change.
 */
#include "editor/tools/layers/layer_manager.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"

#include <QJsonObject>

#include <algorithm>

namespace velmora {

namespace {
// Walks depth first and leaves out the ids of the groups themselves. The expanded flag is not
// looked at, so members of a collapsed group are collected too.
void collectGraphicIds(const std::vector<LayerRow> &rows, QStringList &out)
{
    for (const LayerRow &row : rows) {
        if (row.isGroup)
            collectGraphicIds(row.children, out);
        else
            out << row.id;
    }
}
} // namespace

// Only references are kept, so the edit state and its page must outlive the manager.
LayerManager::LayerManager(PageEditState &edit, TypeDisplayName displayName) :
    m_edit(edit),
    m_page(edit.page()),
    m_displayName(std::move(displayName))
{
}

std::vector<LayerRow> LayerManager::rows(const QString &query) const
{
    return layerRows(m_page, query, m_displayName);
}

QStringList LayerManager::listedGraphicIds(const QString &query) const
{
    QStringList ids;
    collectGraphicIds(rows(query), ids);
    return ids;
}

QString LayerManager::nameOf(const QString &graphicId) const
{
    const GraphicPtr g = m_page.findGraphicById(graphicId);
    return g ? layerName(*g, m_displayName) : QString();
}

void LayerManager::bringToFront(const QString &id)
{
    m_page.bringToFront(id);
}
void LayerManager::bringForward(const QString &id)
{
    m_page.bringForward(id);
}
void LayerManager::sendBackward(const QString &id)
{
    m_page.sendBackward(id);
}
void LayerManager::sendToBack(const QString &id)
{
    m_page.sendToBack(id);
}

bool LayerManager::dropOnto(const QString &draggedId, const QString &targetId)
{
    // The index is read before anything moves, so it is the target's place with the dragged
    // graphic still in the list.
    const int index = reorderIndexForDrop(m_page, draggedId, targetId);
    if (index < 0)
        return false;
    m_page.reorderGraphic(draggedId, index);
    return true;
}

void LayerManager::toggleLocked(const QString &id)
{
    m_page.toggleGraphicLock(id);
}
void LayerManager::toggleVisible(const QString &id)
{
    m_page.toggleGraphicVisibility(id);
}

void LayerManager::setSelectionLocked(bool locked)
{
    for (const QString &id : m_edit.selectedGraphicIds())
        m_page.setGraphicLocked(id, locked);
}

void LayerManager::setSelectionVisible(bool visible)
{
    for (const QString &id : m_edit.selectedGraphicIds())
        m_page.setGraphicVisible(id, visible);
}

void LayerManager::toggleAllLocked()
{
    const std::vector<GraphicPtr> &all = m_page.graphics();
    const bool anyLocked = std::any_of(all.begin(), all.end(), [](const GraphicPtr &g) { return g->getLocked(); });
    // Loops over a copy, because `all` refers to the page's own list and a change to that list
    // would invalidate the iterators. With one of three graphics locked, the first call unlocks
    // all three and the next locks them.
    for (const GraphicPtr &g : std::vector<GraphicPtr>(all))
        m_page.setGraphicLocked(g->id(), !anyLocked);
}

void LayerManager::toggleAllVisible()
{
    const std::vector<GraphicPtr> &all = m_page.graphics();
    const bool anyHidden = std::any_of(all.begin(), all.end(), [](const GraphicPtr &g) { return !g->getVisible(); });
    // anyHidden is also the new state: true shows every graphic, false hides every one.
    for (const GraphicPtr &g : std::vector<GraphicPtr>(all))
        m_page.setGraphicVisible(g->id(), anyHidden);
}

bool LayerManager::rename(const QString &id, const QString &name)
{
    // Trimming is only for the blank test; the name is stored as typed, outer spaces included.
    if (name.trimmed().isEmpty() || !m_page.findGraphicById(id))
        return false;
    return m_page.updateGraphic(id, {{QStringLiteral("config"), QJsonObject{{QStringLiteral("name"), name}}}}).ok();
}

void LayerManager::duplicate(const QString &id)
{
    m_page.duplicateGraphic(id);
}

void LayerManager::removeAndSelectNext(const QString &id)
{
    // The order has to be taken before the removal, as the position of the graphic cannot be found
    // afterwards.
    const std::vector<GraphicPtr> before = m_page.getSortedGraphics();
    const auto it = std::find_if(before.begin(), before.end(), [&](const GraphicPtr &g) { return g->id() == id; });
    // An unknown id leaves both the page and the selection as they were.
    if (it == before.end())
        return;
    const size_t position = size_t(it - before.begin());
    m_page.removeGraphic(id);
    const std::vector<GraphicPtr> after = m_page.getSortedGraphics();
    // With a, b and c in sorted order, removing b keeps position 1 and selects c. Removing c gives
    // position 2, which is limited to 1 and selects b.
    if (after.empty())
        m_edit.clearSelection();
    else
        m_edit.selectGraphic(after[std::min(position, after.size() - 1)]->id());
}

void LayerManager::deleteSelection()
{
    m_edit.deleteSelectedGraphics();
}

std::optional<QString> LayerManager::groupSelection()
{
    const QStringList ids = m_edit.selectedGraphicIds();
    // Too small a selection and a refused grouping give the same empty result.
    if (ids.size() < 2)
        return std::nullopt;
    const std::optional<QJsonObject> group = m_edit.groupGraphics(ids);
    if (!group)
        return std::nullopt;
    return group->value(QStringLiteral("id")).toString();
}

void LayerManager::toggleGroupLocked(const QString &groupId)
{
    // A group without a "locked" value counts as unlocked, so its first toggle locks it. Unknown
    // ids do nothing.
    if (const auto group = m_page.groupManager().getGroup(groupId))
        m_page.setGroupLocked(groupId, !group->value(QStringLiteral("locked")).toBool());
}

void LayerManager::toggleGroupVisible(const QString &groupId)
{
    // A missing "visible" value counts as visible. groupRow uses the same defaults, so the toggle
    // reverses what the row shows.
    if (const auto group = m_page.groupManager().getGroup(groupId))
        m_page.setGroupVisible(groupId, !group->value(QStringLiteral("visible")).toBool(true));
}

bool LayerManager::renameGroup(const QString &groupId, const QString &name)
{
    return m_page.renameGroup(groupId, name);
}

void LayerManager::dissolveGroup(const QString &groupId)
{
    m_edit.ungroupGraphic(groupId);
}

void LayerManager::clickRow(const QString &id, bool toggle)
{
    if (!toggle)
        m_edit.selectGraphic(id);
    else
        setRowChecked(id, !m_edit.selection().contains(id));
}

void LayerManager::setRowChecked(const QString &id, bool checked)
{
    if (checked)
        m_edit.addToSelection(id);
    else
        m_edit.removeFromSelection(id);
}

void LayerManager::setAllSelected(const QStringList &listed, bool selected)
{
    // The list matters only when selecting. Clearing drops the whole selection, including graphics
    // that the current search does not list.
    if (selected)
        m_edit.selectMultipleGraphics(listed);
    else
        m_edit.clearSelection();
}

bool LayerManager::allSelected(const QStringList &listed) const
{
    const PageSelection &selection = m_edit.selection();
    // all_of is true for an empty list, so the first test keeps a tree without rows from counting
    // as fully selected. Selected graphics outside the list make no difference.
    return !listed.isEmpty()
           && std::all_of(listed.begin(), listed.end(), [&](const QString &id) { return selection.contains(id); });
}

} // namespace velmora
