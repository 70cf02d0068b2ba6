/*
 * Turns the undo history into display rows: one for the state before any change, then one per
 * change. With three changes and the cursor at 1, rows -1, 0 and 1 are active, row 1 is current
 * and row 2 is inactive.
 */
#include "editor/tools/panels/history_rows.h"

#include "core/page/history_manager.h"

namespace velmora {

std::vector<HistoryRow> historyRows(const HistoryManager &history, const Translate &translate)
{
    std::vector<HistoryRow> rows;
    const std::vector<const HistoryChange *> changes = history.historyChanges();
    if (changes.empty())
        return rows;
    const int cursor = history.currentIndex();
    rows.push_back({-1, translate(QStringLiteral("canvasFooter.historyCurrentState"), QStringLiteral("Current State")),
                    cursor >= -1, cursor == -1});
    for (int i = 0; i < int(changes.size()); ++i) {
        // The description doubles as translation key and fallback.
        const QString description = changes[size_t(i)]->description();
        const QString text = description.isEmpty() ? QStringLiteral("#%1").arg(i + 1)
                                                   : translate(description, description);
        rows.push_back({i, text, i <= cursor, i == cursor});
    }
    return rows;
}

} // namespace velmora
