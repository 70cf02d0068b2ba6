/*
 * Turns selection requests into calls on the page's edit state, according to a mode that stays in
 * force until setMode changes it. A single id goes through select, a list through selectMultiple,
 * and the same mode can treat the two differently. toggleSelection does not look at the mode; the
 * additive branches of both are built on it.
 */
#include "editor/tools/selection/selection_manager.h"

#include "stores/page_edit_state.h"

namespace velmora {

QString selectionModeName(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::SINGLE:
        return QStringLiteral("single");
    case SelectionMode::ADDITIVE:
        return QStringLiteral("additive");
    case SelectionMode::SUBTRACTIVE:
        return QStringLiteral("subtractive");
    case SelectionMode::BOX:
        return QStringLiteral("box");
    }
    return {};
}

SelectionMode selectionModeFromModifiers(bool shift, bool ctrl, SelectionMode plain)
{
    // Both keys together must be tested first, since the next test would also accept them and
    // answer ADDITIVE.
    if (shift && ctrl)
        return SelectionMode::SUBTRACTIVE;
    if (shift || ctrl)
        return SelectionMode::ADDITIVE;
    return plain;
}

void SelectionManager::toggleSelection(const QString &id)
{
    if (m_edit.selection().contains(id))
        m_edit.removeFromSelection(id);
    else
        m_edit.addToSelection(id);
}

void SelectionManager::select(const QString &id)
{
    switch (m_mode) {
    case SelectionMode::SINGLE:
        m_edit.selectMultipleGraphics({id});
        break;
    case SelectionMode::ADDITIVE:
        toggleSelection(id);
        break;
    case SelectionMode::SUBTRACTIVE:
        m_edit.removeFromSelection(id);
        break;
    // A single id changes nothing in this mode; box selection takes effect through selectMultiple.
    case SelectionMode::BOX:
        break;
    }
}

void SelectionManager::selectMultiple(const QStringList &ids)
{
    switch (m_mode) {
    case SelectionMode::SINGLE:
        // Just the first id of the list is kept, and an empty list clears the selection.
        if (ids.isEmpty())
            m_edit.clearSelection();
        else
            m_edit.selectMultipleGraphics({ids.first()});
        break;
    case SelectionMode::ADDITIVE:
        for (const QString &id : ids)
            toggleSelection(id);
        break;
    case SelectionMode::SUBTRACTIVE:
        for (const QString &id : ids)
            m_edit.removeFromSelection(id);
        break;
    case SelectionMode::BOX:
        m_edit.selectMultipleGraphics(ids);
        break;
    }
}

} // namespace velmora
