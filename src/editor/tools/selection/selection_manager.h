#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class PageEditState;

enum class SelectionMode { SINGLE, ADDITIVE, SUBTRACTIVE, BOX };

QString selectionModeName(SelectionMode mode);
// Ctrl and Shift -> SUBTRACTIVE; one of them -> ADDITIVE; neither -> `plain`.
SelectionMode selectionModeFromModifiers(bool shift, bool ctrl, SelectionMode plain = SelectionMode::SINGLE);

// Applies selection calls to a page in a mode: replace, toggle, remove or
// replace by a whole list. The ids themselves live in the page's edit state.
class SelectionManager
{
public:
    explicit SelectionManager(PageEditState &edit) : m_edit(edit) {}

    void setMode(SelectionMode mode) { m_mode = mode; }
    SelectionMode mode() const { return m_mode; }

    void select(const QString &id);
    void selectMultiple(const QStringList &ids);
    void toggleSelection(const QString &id);

private:
    PageEditState &m_edit;
    SelectionMode m_mode = SelectionMode::SINGLE;
};

} // namespace velmora
