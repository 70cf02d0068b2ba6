/*
 * Checks the panel width rules on their own, then the layout tab inside a real settings dialog.
 * The rule tests need no dialog and fix which broken rule is reported first. The dialog tests
 * enter a record, confirm, reject or reset, and look at four results: the prompts, the stored ui
 * section, the bus events and whether the dialog closed. The last test swaps the recorded prompts
 * for real message boxes.
 */
#include "settings_fixture.h"

#include "core/graphics/editor_events.h"
#include "editor/settings/layout_settings.h"
#include "editor/settings/layout_settings_tab.h"
#include "editor/settings/settings_dialog.h"
#include "api/ui/message_box.h"

namespace velmora::testing {
namespace {

// One row of the rule table. The braces of settings run left, right, minimum, maximum, collapsed;
// a default brokenRule means that no rule is broken. The name becomes part of the test name, so it
// must be unique and made of characters GoogleTest accepts there.
struct RuleCase
{
    const char *name;
    LayoutSettings settings;
    QString brokenRule;
};

class LayoutRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(LayoutRules, FirstBrokenRuleInOrder)
{
    EXPECT_EQ(GetParam().settings.firstBrokenRule(), GetParam().brokenRule);
}

// Rows with several faults pin the order of the checks. With minimum 700, maximum 600 and
// collapsed 800, the collapsed and left widths are wrong as well, but minimum against maximum is
// reported. With left 601 and right 700 above 600, left is reported. The panel limits are
// inclusive, so 200 and 600 pass, while the minimum must be strictly between collapsed and
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutRules,
    ::testing::Values(
        RuleCase{"defaults", {220, 320, 200, 600, 16}, {}},
        RuleCase{"minEqualsMax", {300, 300, 300, 300, 16}, QStringLiteral("settings.minWidthMustBeLessThanMax")},
        RuleCase{"minAboveMaxBeforeCollapsed",
                 {220, 320, 700, 600, 800},
                 QStringLiteral("settings.minWidthMustBeLessThanMax")},
        RuleCase{"collapsedEqualsMin",
                 {220, 320, 200, 600, 200},
                 QStringLiteral("settings.collapsedWidthMustBeLessThanMin")},
        RuleCase{"leftBelowMin", {199, 320, 200, 600, 16}, QStringLiteral("settings.leftPanelWidthRange")},
        RuleCase{"leftAboveMaxBeforeRight", {601, 700, 200, 600, 16}, QStringLiteral("settings.leftPanelWidthRange")},
        RuleCase{"leftAtLimits", {200, 600, 200, 600, 16}, {}},
        RuleCase{"rightAboveMax", {220, 601, 200, 600, 16}, QStringLiteral("settings.rightPanelWidthRange")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LayoutSettingsRecord, ReadsUiAndWritesUiMembersAndEventRecord)
{
    // Members absent from the ui object take the defaults, here 320, 200 and 600.
    const LayoutSettings s = LayoutSettings::fromUi(
        QJsonObject{{QStringLiteral("leftPanelWidth"), 250}, {QStringLiteral("collapsedPanelWidth"), 20}});
    EXPECT_EQ(s, (LayoutSettings{250, 320, 200, 600, 20}));
    EXPECT_EQ(s.toUiMembers().value(QStringLiteral("leftPanelWidth")).toInt(), 250);
    EXPECT_EQ(s.toUiMembers().value(QStringLiteral("collapsedPanelWidth")).toInt(), 20);
    // The event record uses its own key names: leftPanelWidth becomes leftPanelDefaultWidth and
    // collapsedPanelWidth becomes collapsedWidth.
    EXPECT_EQ(s.toRecord().value(QStringLiteral("leftPanelDefaultWidth")).toInt(), 250);
    EXPECT_EQ(s.toRecord().value(QStringLiteral("collapsedWidth")).toInt(), 20);
}

// Opens the dialog on the layout tab before each test, since confirming checks the layout record
// just while that tab is shown. The dialog owns the tab, so layout is a plain pointer that is
// valid as long as dialog lives. The recorder exists before SetUp runs and would also catch events
// from opening the dialog.
class LayoutTabTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<SettingsDialog>(services);
        dialog->show();
        dialog->showTab(QStringLiteral("layout"));
        layout = dialog->findChild<LayoutSettingsTab *>();
        ASSERT_NE(layout, nullptr);
    }

    std::unique_ptr<SettingsDialog> dialog;
    LayoutSettingsTab *layout = nullptr;
    BusRecorder events{bus, {EditorCommands::LAYOUT_CONFIG_CHANGED, EditorCommands::RESET_PANEL_LAYOUT}};
};

TEST_F(LayoutTabTest, BrokenRuleKeepsDialogOpenWithValuesAndStoresNothing)
{
    const struct
    {
        LayoutSettings entered;
        QString error;
    } cases[] = {
        {{300, 300, 300, 300, 16}, QStringLiteral("settings.minWidthMustBeLessThanMax")},
        {{220, 320, 200, 600, 200}, QStringLiteral("settings.collapsedWidthMustBeLessThanMin")},
    };
    const QJsonObject uiBefore = config.ui();
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.error));
        // The same open dialog serves both rows, so the error of the previous row has to go first.
        prompts.errors.clear();
        layout->setEntered(c.entered);
        dialog->confirm();
        EXPECT_EQ(prompts.errors, QStringList{c.error});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(layout->entered(), c.entered);
        EXPECT_EQ(config.ui(), uiBefore);
    }
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_EQ(writes, 0);
}

TEST_F(LayoutTabTest, ValidChangeIsStoredPublishedAndCloses)
{
    layout->setEntered({250, 350, 180, 640, 20});
    dialog->confirm();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(prompts.successes, QStringList{QStringLiteral("settings.layoutSaveSuccess")});
    const QJsonObject ui = storedConfig().value(QStringLiteral("ui")).toObject();
    EXPECT_EQ(ui.value(QStringLiteral("leftPanelWidth")).toInt(), 250);
    EXPECT_EQ(ui.value(QStringLiteral("rightPanelWidth")).toInt(), 350);
    EXPECT_EQ(ui.value(QStringLiteral("minPanelWidth")).toInt(), 180);
    EXPECT_EQ(ui.value(QStringLiteral("maxPanelWidth")).toInt(), 640);
    EXPECT_EQ(ui.value(QStringLiteral("collapsedPanelWidth")).toInt(), 20);
    // This path announces the layout event alone, with no panel reset; fatal because the payload
    // is read next.
    ASSERT_EQ(events.names, QStringList{EditorCommands::LAYOUT_CONFIG_CHANGED});
    const QVariantMap record = events.payloads.at(0).toMap();
    EXPECT_EQ(record.value(QStringLiteral("leftPanelDefaultWidth")).toInt(), 250);
    EXPECT_EQ(record.value(QStringLiteral("rightPanelDefaultWidth")).toInt(), 350);
}

TEST_F(LayoutTabTest, UnchangedRecordDoesNothing)
{
    dialog->confirm();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_TRUE(prompts.successes.isEmpty());
    EXPECT_EQ(writes, 0);
}

TEST_F(LayoutTabTest, RecordIsOnlyCheckedWhileItsTabIsShown)
{
    // This record breaks the minimum rule, yet confirming from another tab neither reports nor
    // stores it: the minimum stays 200 instead of becoming 300.
    layout->setEntered({300, 300, 300, 300, 16});
    dialog->showTab(QStringLiteral("canvas"));
    dialog->confirm();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(config.ui().value(QStringLiteral("minPanelWidth")).toInt(), 200);
}

TEST_F(LayoutTabTest, FailedSaveIsReportedWithTheError)
{
    // Set after SetUp, so it is the save on confirming that fails. The storage error is appended
    // to the message, and the layout event must not go out for widths that were not stored.
    failWrites = true;
    layout->setEntered({250, 320, 200, 600, 16});
    dialog->confirm();
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("settings.layoutSaveFailed: storage full")});
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(LayoutTabTest, ResetRestoresDefaultsAndExpandsPanelsAfterConfirmation)
{
    // Moves two widths off their defaults and collapses both panels, so the refused reset can be
    // told from the accepted one.
    config.updateUIConfig({{QStringLiteral("leftPanelWidth"), 400},
                           {QStringLiteral("collapsedPanelWidth"), 30},
                           {QStringLiteral("leftPanelCollapsed"), true},
                           {QStringLiteral("rightPanelCollapsed"), true}});
    prompts.answers = {false};
    layout->resetLayout();
    EXPECT_EQ(config.ui().value(QStringLiteral("leftPanelWidth")).toInt(), 400);
    EXPECT_TRUE(events.names.isEmpty());

    layout->resetLayout();
    EXPECT_EQ(prompts.confirmations, QStringList(2, QStringLiteral("settings.confirmResetLayout")));
    EXPECT_EQ(layout->entered(), LayoutSettings{});
    const QJsonObject ui = storedConfig().value(QStringLiteral("ui")).toObject();
    EXPECT_EQ(LayoutSettings::fromUi(ui), LayoutSettings{});
    // toBool also gives false for a missing member, so this accepts a flag that was removed as
    // well as one stored as false.
    EXPECT_FALSE(ui.value(QStringLiteral("leftPanelCollapsed")).toBool());
    EXPECT_FALSE(ui.value(QStringLiteral("rightPanelCollapsed")).toBool());
    EXPECT_EQ(events.names, QStringList{EditorCommands::RESET_PANEL_LAYOUT});
    EXPECT_EQ(prompts.successes, QStringList{QStringLiteral("settings.layoutResetSuccess")});
}

TEST_F(LayoutTabTest, UntouchedRecordFollowsStoredWidths)
{
    config.updateUIConfig({{QStringLiteral("leftPanelWidth"), 400}});
    EXPECT_EQ(layout->entered().leftPanelDefaultWidth, 400);
    layout->setEntered({300, 320, 200, 600, 16}); // being edited: a later change leaves it alone
    config.updateUIConfig({{QStringLiteral("rightPanelWidth"), 500}});
    // Still the entered 320, although 500 is now stored: a refresh must not overwrite a record
    // being edited.
    EXPECT_EQ(layout->entered().rightPanelDefaultWidth, 320);
}

TEST_F(LayoutTabTest, ReopeningStartsOnInterfaceWithStoredWidths)
{
    layout->setEntered({300, 300, 300, 300, 16});
    // Rejecting drops the edit, so the next show has to reload the stored widths and return to the
    // first tab.
    dialog->reject();
    dialog->show();
    EXPECT_EQ(dialog->currentTabId(), QStringLiteral("interface"));
    EXPECT_EQ(layout->entered(), LayoutSettings{});
}

// With the program's message boxes the success notice must outlive the
// dialog, which closes (and may be deleted) as it reports it.
TEST_F(SettingsFixture, LayoutSuccessNoticeStaysAfterTheDialogIsGone)
{
    QWidget window;
    window.show();
    SettingsServices withBoxes = services;
    // Without a prompts object the dialog uses the program's message boxes. The copy leaves the
    // fixture's own services as they are.
    withBoxes.prompts = nullptr;
    auto *dialog = new SettingsDialog(withBoxes, &window);
    dialog->show();
    dialog->showTab(QStringLiteral("layout"));
    dialog->findChild<LayoutSettingsTab *>()->setEntered({250, 320, 200, 600, 16});
    dialog->confirm();
    // Deleting a QObject deletes its children, so a box parented to the dialog would vanish here.
    // The search below finds it only if it hangs from the window instead.
    delete dialog;

    const QList<MessageBox *> boxes = window.findChildren<MessageBox *>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->messageText(), QStringLiteral("settings.layoutSaveSuccess"));
}

} // namespace
} // namespace velmora::testing
