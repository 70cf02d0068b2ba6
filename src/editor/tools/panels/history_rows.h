#pragma once

#include "editor/tools/panels/panel_support.h"

#include <QString>

#include <vector>

namespace velmora {

class HistoryManager;

// One line of the history panel; index -1 is the "Current State" line.
struct HistoryRow
{
    int index = -1;
    QString text;
    bool active = false;  // in effect (index <= cursor)
    bool current = false; // the cursor itself
    bool operator==(const HistoryRow &) const = default;
};

// Empty when there is no entry (the panel then shows "No history records").
std::vector<HistoryRow> historyRows(const HistoryManager &history, const Translate &translate);

} // namespace velmora
