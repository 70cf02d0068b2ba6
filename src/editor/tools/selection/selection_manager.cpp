#include "editor/tools/selection/selection_manager.h"

#include "core/page/base_page.h"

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
    if (shift && ctrl)
        return SelectionMode::SUBTRACTIVE;
    if (shift || ctrl)
        return SelectionMode::ADDITIVE;
    return plain;
}

void SelectionManager::toggleSelection(const QString &id)
{
    if (m_page.selection().contains(id))
        m_page.removeFromSelection(id);
    else
        m_page.addToSelection(id);
}

void SelectionManager::select(const QString &id)
{
    switch (m_mode) {
    case SelectionMode::SINGLE:
        m_page.selectMultipleGraphics({id});
        break;
    case SelectionMode::ADDITIVE:
        toggleSelection(id);
        break;
    case SelectionMode::SUBTRACTIVE:
        m_page.removeFromSelection(id);
        break;
    case SelectionMode::BOX:
        break;
    }
}

void SelectionManager::selectMultiple(const QStringList &ids)
{
    switch (m_mode) {
    case SelectionMode::SINGLE:
        if (ids.isEmpty())
            m_page.clearSelection();
        else
            m_page.selectMultipleGraphics({ids.first()});
        break;
    case SelectionMode::ADDITIVE:
        for (const QString &id : ids)
            toggleSelection(id);
        break;
    case SelectionMode::SUBTRACTIVE:
        for (const QString &id : ids)
            m_page.removeFromSelection(id);
        break;
    case SelectionMode::BOX:
        m_page.selectMultipleGraphics(ids);
        break;
    }
}

} // namespace velmora
