/*
 * Checks how the page's history turns into rows and how clicks in the panel move the page through
 * it. The list starts with a row for the state before the first entry, numbered -1, so entry i
 * sits on row i + 1. The panel follows the history without being told to refresh.
 */
#include "tools_fixture.h"

#include "editor/tools/panels/history_panel.h"
#include "editor/tools/panels/history_rows.h"

#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ToolsFixture;

namespace {

class HistoryPanelTest : public ::testing::Test, public ToolsFixture
{
protected:
    // One translator answers the fallback text and the other the key, so rows can be compared
    // without depending on wording.
    Translate plain = [](const QString &, const QString &fallback) { return fallback; };
    Translate keys = [](const QString &key, const QString &) { return key; };
};

TEST_F(HistoryPanelTest, RowsFollowTheCursor)
{
    EXPECT_TRUE(historyRows(page->historyManager(), plain).empty());
    at("a", 0, 0);
    page->moveGraphic("a", 10, 0);
    page->moveGraphic("a", 20, 0);
    page->undo();
    const std::vector<HistoryRow> rows = historyRows(page->historyManager(), keys);
    // After the undo, entry 0 is the current one and still in effect, while entry 1 stays listed
    // as undone.
    const std::vector<HistoryRow> expected = {
        {-1, "canvasFooter.historyCurrentState", true, false},
        {0, "history.transformGraphic", true, true},
        {1, "history.transformGraphic", false, false},
    };
    EXPECT_EQ(rows, expected);
    page->jumpToHistory(-1);
    EXPECT_TRUE(historyRows(page->historyManager(), plain).front().current);
}

TEST_F(HistoryPanelTest, ClickingALineJumpsAndClearingKeepsThePageClean)
{
    at("a", 0, 0);
    HistoryPanel panel(plain);
    panel.setPage(page.get());
    page->moveGraphic("a", 10, 0);
    page->moveGraphic("a", 20, 0);
    auto *list = panel.findChild<QListWidget *>();
    ASSERT_EQ(list->count(), 3) << "refreshed by the history itself";
    // Row 1 is entry 0, the state after the first move, and row 0 is the state before it.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(box("a").left(), 10);
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(box("a").left(), 0);

    // The moves and jumps count as changes, so the flag is reset here to show that clearing sets
    // none.
    page->clearDirty();
    const QList<QToolButton *> buttons = panel.findChildren<QToolButton *>();
    // The tooltip can be matched in English because this panel uses the fallback texts.
    auto clear = std::find_if(buttons.begin(), buttons.end(),
                              [](QToolButton *b) { return b->toolTip() == "Clear History"; });
    ASSERT_NE(clear, buttons.end());
    (*clear)->click();
    EXPECT_EQ(page->historyManager().historyLength(), 0);
    EXPECT_FALSE(page->isDirty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE((*clear)->isEnabled());
}

} // namespace
