/*
 * Checks carrying settings out of the configuration as JSON text and back, first through the
 * transfer object and then through the tab around it. Both fixtures share SettingsFixture's config
 * and bus and record the change and panel reset events. A test drives one entry point, then
 * compares the configuration, the events in their order, and what was stored or shown. Refused
 * input must leave config, storage and bus as they were.
 */
#include "settings_fixture.h"

#include "core/graphics/editor_events.h"
#include "editor/settings/config_settings_tab.h"
#include "editor/settings/config_transfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>

namespace velmora::testing {
namespace {

// Joins the transfer object to the fixture's config and bus, so a test can change config directly
// and watch the effect through transfer. The recorder keeps both events in order of arrival.
class ConfigTransferTest : public SettingsFixture
{
protected:
    ConfigTransfer transfer{config, bus};
    BusRecorder events{bus, {EditorCommands::CONFIG_CHANGED, EditorCommands::RESET_PANEL_LAYOUT}};
};

TEST_F(ConfigTransferTest, ExportHoldsTheThreeSectionsIndented)
{
    const QString text = transfer.exportText();
    EXPECT_TRUE(text.contains(QStringLiteral("\n    \"")));
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    // QJsonObject returns its keys sorted, so this order says nothing about the written one;
    // equality also rules out a fourth section.
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("canvas"), QStringLiteral("tools"), QStringLiteral("ui")}));
    EXPECT_EQ(record.value(QStringLiteral("ui")).toObject(), config.ui());
}

TEST_F(ConfigTransferTest, BadTextChangesNothing)
{
    // Some rows give one member and still break a limit, because it is checked against the value
    // already in force: collapsedPanelWidth 200 meets minPanelWidth 200, and scaleMin 400 exceeds
    // scaleMax 300. Equal widths are refused too. Where a good canvas comes with a bad ui, the
    // canvas must not be applied either.
    const struct
    {
        const char *text;
        const char *reasonPart;
    } cases[] = {
        {"{\"ui\": {\"theme\": \"light\"", ""},
        {"[1, 2]", "settings.notAnObject"},
        {"{}", "settings.noSections"},
        {"{\"shortcuts\": []}", "settings.noSections"},
        {"{\"canvas\": {\"gridSize\": 10}, \"ui\": \"light\"}", "settings.invalidSection"},
        {"{\"tools\": {\"lineWidth\": \"thick\"}}", "settings.invalidMember"},
        {"{\"ui\": {\"aiAssistantX\": \"left\"}}", "settings.invalidMember"},
        {"{\"canvas\": {\"snapToGrid\": 1}}", "settings.invalidMember"},
        {"{\"ui\": {\"minPanelWidth\": 300, \"maxPanelWidth\": 300}}", "settings.minWidthMustBeLessThanMax"},
        {"{\"ui\": {\"collapsedPanelWidth\": 200}}", "settings.collapsedWidthMustBeLessThanMin"},
        {"{\"canvas\": {\"scaleMin\": 400}}", "settings.minZoomMustBeLessThanMax"},
    };
    const QJsonObject before = config.exportConfig();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Status result = transfer.importText(QString::fromUtf8(c.text));
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().isEmpty());
        EXPECT_TRUE(result.error().contains(QString::fromLatin1(c.reasonPart)));
    }
    EXPECT_EQ(config.exportConfig(), before);
    // Writes and events add up over the rows, so a stray one from any row shows here.
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(ConfigTransferTest, ImportAppliesPresentSectionsAndPublishesEachInOrder)
{
    config.updateToolConfig({{QStringLiteral("lineWidth"), 7}});
    // The text has canvas first, yet ui must be published first: the order belongs to the import,
    // not the text. The autoSave section is skipped without failing the import.
    const Status result = transfer.importText(QStringLiteral(
        R"({"canvas": {"gridSize": 10}, "ui": {"theme": "light", "aiAssistantX": 40}, "autoSave": {"interval": 1}})"));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();

    EXPECT_EQ(config.canvas().value(QStringLiteral("gridSize")).toInt(), 10);
    EXPECT_EQ(config.ui().value(QStringLiteral("theme")).toString(), QStringLiteral("light"));
    EXPECT_EQ(config.tools().value(QStringLiteral("lineWidth")).toInt(), 7);     // absent: untouched
    EXPECT_EQ(config.autoSave().value(QStringLiteral("interval")).toInt(), 300); // not a transferred section
    EXPECT_EQ(storedConfig().value(QStringLiteral("canvas")).toObject().value(QStringLiteral("gridSize")).toInt(), 10);

    // Fatal because the payloads are read by index below. Two events also mean the direct tool
    // update above added none.
    ASSERT_EQ(events.names, QStringList(2, EditorCommands::CONFIG_CHANGED));
    const QVariantMap first = events.payloads.at(0).toMap();
    const QVariantMap second = events.payloads.at(1).toMap();
    EXPECT_EQ(first.value(QStringLiteral("type")).toString(), QStringLiteral("ui"));
    EXPECT_EQ(first.value(QStringLiteral("config")).toMap().value(QStringLiteral("theme")).toString(),
              QStringLiteral("light"));
    EXPECT_EQ(second.value(QStringLiteral("type")).toString(), QStringLiteral("canvas"));
    EXPECT_EQ(second.value(QStringLiteral("config")).toMap().value(QStringLiteral("gridSize")).toInt(), 10);
}

TEST_F(ConfigTransferTest, ExportedTextImportsBackUnchanged)
{
    config.updateCanvasConfig({{QStringLiteral("gridSize"), 12}});
    const QString text = transfer.exportText();
    // Puts gridSize back to 20, so the 12 below can come from the text alone.
    config.resetConfig();
    ASSERT_TRUE(transfer.importText(text).ok());
    EXPECT_EQ(config.canvas().value(QStringLiteral("gridSize")).toInt(), 12);
    EXPECT_EQ(transfer.exportText(), text);
}

// A fresh configuration has leftPanelWidth 220 and this reset sets 280, so differences are listed
// before anything was changed.
TEST_F(ConfigTransferTest, DifferencesAreCountedAgainstTheTransferDefaults)
{
    // The configuration's own defaults have narrower panels than this reset.
    EXPECT_EQ(transfer.differingUiMembers(),
              (QStringList{QStringLiteral("leftPanelWidth"), QStringLiteral("collapsedPanelWidth")}));

    ASSERT_TRUE(transfer.resetUi().ok());
    EXPECT_TRUE(transfer.differingUiMembers().isEmpty());
    EXPECT_EQ(config.ui().value(QStringLiteral("leftPanelWidth")).toInt(), 280);
    EXPECT_EQ(config.ui().value(QStringLiteral("collapsedPanelWidth")).toInt(), 48);
    EXPECT_EQ(events.names, (QStringList{EditorCommands::CONFIG_CHANGED, EditorCommands::RESET_PANEL_LAYOUT}));
    EXPECT_EQ(events.payloads.at(0).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("ui"));

    config.updateUIConfig({{QStringLiteral("theme"), QStringLiteral("light")}});
    EXPECT_EQ(transfer.differingUiMembers(), QStringList{QStringLiteral("theme")});
}

// Calls the tab's methods directly instead of clicking its buttons; the fixture's clock lets
// message expiry be tested without waiting.
class ConfigTabTest : public SettingsFixture
{
protected:
    ConfigSettingsTab tab{services};
    BusRecorder events{bus, {EditorCommands::CONFIG_CHANGED, EditorCommands::RESET_PANEL_LAYOUT}};
};

TEST_F(ConfigTabTest, MessagesShowAndDisappearAfterThreeSeconds)
{
    tab.importPasted();
    EXPECT_EQ(tab.messageLabel()->text(), QStringLiteral("settings.pasteConfigFirst"));

    tab.importEditor()->setPlainText(QStringLiteral("not json"));
    // The first message is due to go at 3000 ms, the second, started at 2000, at 5000. It must
    // survive 3500 and be gone at exactly 5000; a leftover first timer would clear it early.
    clock.advance(2000);
    tab.importPasted();
    EXPECT_TRUE(tab.messageLabel()->text().startsWith(QStringLiteral("settings.importFailed: ")));
    clock.advance(1500); // the first message's time is up, not this one's
    EXPECT_FALSE(tab.messageLabel()->text().isEmpty());
    clock.advance(1500);
    EXPECT_TRUE(tab.messageLabel()->text().isEmpty());

    tab.importEditor()->setPlainText(QStringLiteral(R"({"tools": {"fontSize": 18}})"));
    tab.importPasted();
    EXPECT_EQ(tab.messageLabel()->text(), QStringLiteral("settings.importSuccess"));
    EXPECT_EQ(config.tools().value(QStringLiteral("fontSize")).toInt(), 18);
    EXPECT_EQ(events.names, QStringList{EditorCommands::CONFIG_CHANGED});
}

TEST_F(ConfigTabTest, ExportFollowsTheConfigurationAndCopies)
{
    // The change bypasses the tab, so the view has to follow the configuration by itself.
    config.updateCanvasConfig({{QStringLiteral("gridSize"), 33}});
    EXPECT_TRUE(tab.exportView()->toPlainText().contains(QStringLiteral("\"gridSize\": 33")));
    tab.copyExport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tab.exportView()->toPlainText());
    EXPECT_EQ(tab.messageLabel()->text(), QStringLiteral("settings.configCopied"));
}

TEST_F(ConfigTabTest, ResetAsksFirstAndListsNoDifferencesAfterwards)
{
    EXPECT_TRUE(tab.differencesLabel()->text().contains(QStringLiteral("leftPanelWidth: 220")));
    // One scripted refusal. Once the list is used up the next question counts as accepted, so the
    // same call does nothing first and resets the second time.
    prompts.answers = {false};
    tab.resetUi();
    EXPECT_TRUE(events.names.isEmpty());
    tab.resetUi();
    EXPECT_EQ(prompts.confirmations, QStringList(2, QStringLiteral("settings.confirmResetSettings")));
    EXPECT_EQ(events.names, (QStringList{EditorCommands::CONFIG_CHANGED, EditorCommands::RESET_PANEL_LAYOUT}));
    EXPECT_EQ(tab.differencesLabel()->text(), QStringLiteral("settings.noChangedMembers"));
}

} // namespace
} // namespace velmora::testing
