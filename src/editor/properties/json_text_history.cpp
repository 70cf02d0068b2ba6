/*
 * Keeps a list of whole texts and an index to the current one: undo and redo only move the index,
 * while a new input cuts and extends the list.
 */
#include "editor/properties/json_text_history.h"

namespace velmora {

void JsonTextHistory::reset(const QString &text)
{
    m_texts = {text};
    m_index = 0;
}

bool JsonTextHistory::record(const QString &text)
{
    if (m_index >= 0 && m_texts.at(m_index) == text)
        return false;
    // From A, B, C with the index on A, recording D leaves A, D.
    m_texts.erase(m_texts.begin() + m_index + 1, m_texts.end());
    m_texts.append(text);
    if (m_texts.size() > MAX_HISTORY)
        m_texts.removeFirst();
    m_index = m_texts.size() - 1;
    return true;
}

std::optional<QString> JsonTextHistory::undo()
{
    if (!canUndo())
        return std::nullopt;
    return m_texts.at(--m_index);
}

std::optional<QString> JsonTextHistory::redo()
{
    if (!canRedo())
        return std::nullopt;
    return m_texts.at(++m_index);
}

} // namespace velmora
