/*
 * Looks up the current page and its edit state anew in each command and keeps nothing between
 * calls but the session reference. Commands that change graphics first ask editablePage(), then
 * hand the selected ids to the page, its layout helpers, the edit state or the graphic store.
 * Copying and changing the selection skip that check, because they leave the graphics as they are.
 * Copy and cut also publish the store's clipboard to the system, and paste looks there first for
 * another window's graphics.
 */
#include "editor/workspace/selection_commands.h"

#include "core/page/base_page.h"
#include "core/page/page_groups.h"
#include "core/page/page_layout.h"
#include "document/editor_session.h"
#include "document/project_document.h"
#include "editor/workspace/system_graphic_clipboard.h"
#include "stores/graphic_store.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <algorithm>

namespace velmora {
namespace {
// Passed to startBatch() by moveSelection(). A move of a whole group goes through page_groups and
// does not use it.
const QString kMoveBatch = QStringLiteral("移动图元");
}

SelectionCommands::SelectionCommands(EditorSession &session) : m_session(session) {}

// Null both when there is no current page and when the document marks it read-only, so one null
// test in a caller covers both cases.
BasePage *SelectionCommands::editablePage() const
{
    BasePage *page = m_session.pages().currentPage();
    return page && !m_session.document().isReadOnly(page->id()) ? page : nullptr;
}

// Does not look at the read-only flag, so a caller that changes graphics must test editablePage()
// as well. The result may be null.
PageEditState *SelectionCommands::editState() const
{
    return m_session.selections().of(m_session.pages().currentPage());
}

// A missing edit state counts as an empty selection, so callers need no null check of their own.
QStringList SelectionCommands::selectedIds() const
{
    const PageEditState *edit = editState();
    return edit ? edit->selectedGraphicIds() : QStringList();
}

void SelectionCommands::copy()
{
    m_session.graphics().copy();
    publishClipboard();
}

void SelectionCommands::cut()
{
    // Tested before the store is touched: on a read-only page neither the graphics nor the
    // clipboard change.
    if (!editablePage())
        return;
    m_session.graphics().cut();
    publishClipboard();
}

void SelectionCommands::paste()
{
    if (!editablePage())
        return;
    GraphicStore &graphics = m_session.graphics();
    // Another window copied since ours did: its graphics are the ones to paste.
    if (auto copied = system_graphic_clipboard::newerThan(graphics.clipboard()))
        graphics.replaceClipboard(std::move(*copied));
    graphics.paste();
}

// Asks only whether there is something to paste. It does not look at the page, so it can be true
// on a read-only page, where paste() does nothing.
bool SelectionCommands::canPaste() const
{
    return !m_session.graphics().clipboard().isEmpty()
           || system_graphic_clipboard::newerThan(m_session.graphics().clipboard()).has_value();
}

void SelectionCommands::publishClipboard()
{
    GraphicStore &graphics = m_session.graphics();
    // The stamped copy that publish() returns must be stored back, because it carries the new
    // serial. Otherwise newerThan() would find a different serial on the system clipboard and take
    // this window's own copy for another window's.
    if (!graphics.clipboard().isEmpty())
        graphics.replaceClipboard(system_graphic_clipboard::publish(graphics.clipboard()));
}

void SelectionCommands::deleteSelection()
{
    if (PageEditState *edit = editState(); edit && editablePage())
        edit->deleteSelectedGraphics();
}

void SelectionCommands::align(const QString &alignment)
{
    if (BasePage *page = editablePage())
        page_layout::alignGraphics(*page, selectedIds(), alignment);
}

void SelectionCommands::distribute(const QString &direction)
{
    if (BasePage *page = editablePage())
        page_layout::distributeGraphics(*page, selectedIds(), direction);
}

void SelectionCommands::matchSize(const QString &dimension)
{
    if (BasePage *page = editablePage())
        page_layout::matchSize(*page, selectedIds(), dimension);
}

void SelectionCommands::adjustSpacing(double spacing, const QString &direction)
{
    if (BasePage *page = editablePage())
        page_layout::adjustSpacing(*page, selectedIds(), spacing, direction);
}

void SelectionCommands::autoLayout(const QString &type)
{
    if (BasePage *page = editablePage())
        page_layout::autoLayout(*page, selectedIds(), type);
}

void SelectionCommands::duplicate()
{
    PageEditState *edit = editState();
    if (!edit || !editablePage() || edit->selectedGraphicIds().isEmpty())
        return;
    // The first id alone decides between the two paths: if it belongs to a group the group is
    // duplicated, otherwise just that graphic.
    const QString first = edit->selectedGraphicIds().first();
    if (const QString groupId = edit->page().groupManager().getGroupForGraphic(first); !groupId.isEmpty())
        m_session.graphics().duplicateGroup(groupId);
    else
        m_session.graphics().duplicateGraphic(first);
}

void SelectionCommands::selectAll()
{
    PageEditState *edit = editState();
    if (!edit)
        return;
    // No filter here: locked and hidden graphics are selected too.
    QStringList ids;
    for (const GraphicPtr &graphic : edit->page().graphics())
        ids.append(graphic->id());
    edit->selectMultipleGraphics(ids);
}

void SelectionCommands::clearSelection()
{
    if (PageEditState *edit = editState())
        edit->clearSelection();
}

void SelectionCommands::moveSelection(double dx, double dy)
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (!page || !edit || edit->selectedGraphicIds().isEmpty())
        return;
    const QStringList ids = edit->selectedGraphicIds();
    const GroupManager &groups = page->groupManager();
    const QString groupId = groups.getGroupForGraphic(ids.first());
    // A lone graphic does not take the group path, so a single member can be moved within its
    // group.
    const bool wholeGroup = ids.size() > 1 && !groupId.isEmpty()
                            && std::all_of(ids.begin(), ids.end(),
                                           [&](const QString &id) { return !groups.getGroupForGraphic(id).isEmpty(); });
    if (wholeGroup) {
        page_groups::moveGroup(*page, groupId, dx, dy);
        return;
    }
    // moveGraphic() takes an absolute position, so the offset is added to the current one: (10,
    // 20) moved by (5, -3) goes to (15, 17). The batch joins these moves into one step, and
    // startBatch() must be matched by endBatch().
    page->startBatch(kMoveBatch);
    for (const GraphicPtr &graphic : edit->selectedGraphics()) {
        const QPointF at = graphic->getPosition();
        page->moveGraphic(graphic->id(), at.x() + dx, at.y() + dy);
    }
    page->endBatch();
}

void SelectionCommands::group()
{
    PageEditState *edit = editState();
    if (edit && editablePage() && edit->selectedGraphicIds().size() > 1)
        edit->groupGraphics(edit->selectedGraphicIds());
}

void SelectionCommands::ungroup()
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (!page || !edit || edit->selectedGraphicIds().isEmpty())
        return;
    const QString last = edit->selectedGraphicIds().last();
    const GroupManager &groups = page->groupManager();
    // A selected id can name a group or a graphic. If getGroup() knows it, it is the group itself;
    // otherwise the graphic's group is looked up, and an empty answer means there is nothing to
    // ungroup.
    const QString groupId = groups.getGroup(last) ? last : groups.getGroupForGraphic(last);
    if (!groupId.isEmpty())
        edit->ungroupGraphic(groupId);
}

void SelectionCommands::restackFirst(void (*operation)(BasePage &, const QString &))
{
    BasePage *page = editablePage();
    const QStringList ids = selectedIds();
    if (page && !ids.isEmpty())
        operation(*page, ids.first());
}

void SelectionCommands::toggleLock()
{
    flip([](const BaseGraphic &g) { return g.getLocked(); },
         [](BasePage &page, const QString &id, bool locked) { page.setGraphicLocked(id, locked); });
}

void SelectionCommands::toggleVisibility()
{
    // Here "on" means hidden, the reverse of the visible flag, so both lambdas negate. A single
    // visible graphic reads as off, is set on, and ends in setGraphicVisible(id, false).
    flip([](const BaseGraphic &g) { return !g.getVisible(); },
         [](BasePage &page, const QString &id, bool hidden) { page.setGraphicVisible(id, !hidden); });
}

void SelectionCommands::flip(const std::function<bool(const BaseGraphic &)> &isOn,
                             const std::function<void(BasePage &, const QString &, bool)> &setOn)
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (!page || !edit)
        return;
    const std::vector<GraphicPtr> selected = edit->selectedGraphics();
    // Worked out before the loop, since setOn changes the state that isOn reads. With three
    // graphics of which one is locked, anyOn is true and all three are unlocked; with none locked,
    // all three become locked.
    const bool anyOn = std::any_of(selected.begin(), selected.end(), [&](const GraphicPtr &g) { return isOn(*g); });
    for (const GraphicPtr &graphic : selected)
        setOn(*page, graphic->id(), selected.size() == 1 ? !isOn(*graphic) : !anyOn);
}

bool SelectionCommands::selectionInGroup() const
{
    const PageEditState *edit = editState();
    if (!edit)
        return false;
    const GroupManager &groups = edit->page().groupManager();
    const QStringList ids = edit->selectedGraphicIds();
    return std::any_of(ids.begin(), ids.end(), [&](const QString &id) {
        return groups.getGroup(id) || !groups.getGroupForGraphic(id).isEmpty();
    });
}

} // namespace velmora
