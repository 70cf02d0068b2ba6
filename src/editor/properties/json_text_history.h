#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The JSON view's own undo list: whole texts, at most MAX_HISTORY of them. An input equal to the
// current entry adds nothing; input after an undo drops the texts that could have been redone.
class JsonTextHistory
{
public:
    static constexpr int MAX_HISTORY = 50;

    // Starts over with `text` as the only entry.
    void reset(const QString &text);
    // False when `text` is the current entry.
    bool record(const QString &text);
    std::optional<QString> undo();
    std::optional<QString> redo();
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index + 1 < m_texts.size(); }
    qsizetype size() const { return m_texts.size(); }

private:
    QStringList m_texts;
    qsizetype m_index = -1;
};

} // namespace velmora
