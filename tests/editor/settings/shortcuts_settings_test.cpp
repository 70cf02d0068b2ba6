/*
 * Checks how shortcuts are written as text, recorded, refused and reset in the settings tab, and
 * that the two language files match. The ShortcutsTab tests send key presses straight to the table
 * and read the result back from the config store through keysOf, which covers the path from key
 * event to stored shortcut. Recording is a state: startRecording opens it, and an accepted key or
 * Escape closes it.
 */
#include "settings_fixture.h"

#include "editor/settings/shortcut_text.h"
#include "editor/settings/shortcuts_settings_tab.h"
#include "stores/default_shortcuts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(FormatShortcut, ModifiersInOrderThenReadableKey)
{
    // A modifier that is present but false is left out. A key without a readable form, such as
    // pagedown, keeps its stored name.
    const struct
    {
        const char *key;
        QJsonObject modifiers;
        QString text;
    } cases[] = {
        {"escape", {}, QStringLiteral("Esc")},
        {"z", {{QStringLiteral("ctrl"), true}, {QStringLiteral("shift"), true}}, QStringLiteral("Ctrl+Shift+Z")},
        {"arrowup", {{QStringLiteral("shift"), true}, {QStringLiteral("ctrl"), false}}, QStringLiteral("Shift+↑")},
        {"f5", {}, QStringLiteral("F5")},
        {"pagedown",
         {{QStringLiteral("meta"), true}, {QStringLiteral("alt"), true}},
         QStringLiteral("Alt+Meta+pagedown")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatShortcut(QString::fromLatin1(c.key), c.modifiers), c.text) << c.key;
}

class ShortcutsTab : public SettingsFixture
{
protected:
    QString keysOf(const QString &id)
    {
        // Dereferenced unchecked, so id must name an existing shortcut.
        const QJsonObject shortcut = *config.getShortcut(id);
        return formatShortcut(shortcut.value("key").toString(), shortcut.value("modifiers").toObject());
    }
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // sendEvent delivers at once, so the outcome can be checked on the next line.
        QApplication::sendEvent(tab.table(), &press);
    }

    // Base class members are built first, so services is complete when the tab takes it.
    ShortcutsSettingsTab tab{services};
};

TEST_F(ShortcutsTab, ListsEveryShortcutUnderItsCategory)
{
    QTreeWidget *table = tab.table();
    ASSERT_EQ(table->topLevelItemCount(), ShortcutsSettingsTab::SHORTCUT_CATEGORIES.size());
    int rows = 0;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        rows += table->topLevelItem(i)->childCount();
    EXPECT_EQ(rows, defaultShortcuts().size());
    EXPECT_EQ(table->topLevelItem(0)->text(0), QStringLiteral("settings.shortcutsSelection"));
    // Index 4 is a category with a single shortcut, so a change in the order of the categories
    // shows up here.
    const QTreeWidgetItem *preview = table->topLevelItem(4);
    ASSERT_EQ(preview->childCount(), 1);
    EXPECT_EQ(preview->child(0)->text(1), QStringLiteral("F5"));
}

TEST_F(ShortcutsTab, TheRecordedKeysAreStoredAndListed)
{
    tab.startRecording("group");
    type(Qt::Key_Control, Qt::ControlModifier); // a modifier alone waits for its key
    EXPECT_EQ(tab.recordingId(), "group");
    type(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(tab.recordingId().isEmpty());
    // Ctrl precedes Alt although QJsonObject sorts its keys alphabetically, so the order comes
    // from formatShortcut.
    EXPECT_EQ(keysOf("group"), "Ctrl+Alt+K");
    bool stored = false;
    for (const QJsonValue &entry : storedConfig().value("shortcuts").toArray())
        stored |= entry["id"] == "group" && entry["key"] == "k";
    EXPECT_TRUE(stored) << "kept for the next start";
    EXPECT_EQ(tab.table()->currentItem()->text(1), "Ctrl+Alt+K");
}

TEST_F(ShortcutsTab, KeysAnotherShortcutTakesAreRefusedWithItsName)
{
    tab.startRecording("group");
    // Ctrl+Z belongs to another shortcut, so the press changes neither the keys nor the recording
    // state.
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(keysOf("group"), "Ctrl+G");
    EXPECT_EQ(tab.recordingId(), "group") << "still recording: the user picks other keys";
    EXPECT_FALSE(tab.problem()->text().isEmpty());
    // While recording, Escape cancels; it isn't taken as the new key.
    type(Qt::Key_Escape);
    EXPECT_TRUE(tab.recordingId().isEmpty());
    EXPECT_EQ(keysOf("group"), "Ctrl+G");
}

TEST_F(ShortcutsTab, ResetAllAsksFirst)
{
    // Only the key is patched and the modifiers stay, which turns Ctrl+G into Ctrl+K.
    ASSERT_TRUE(config.updateShortcut("group", {{"key", "k"}}).ok());
    // The first click is declined and must change nothing; the second is accepted.
    prompts.answers = {false, true};
    tab.findChild<QPushButton *>("resetAllShortcuts")->click();
    EXPECT_EQ(keysOf("group"), "Ctrl+K");
    tab.findChild<QPushButton *>("resetAllShortcuts")->click();
    EXPECT_EQ(keysOf("group"), "Ctrl+G");
    EXPECT_EQ(prompts.confirmations.size(), 2);
}

// Both languages name every settings text.
TEST(SettingsMessageTables, BothLanguagesHaveTheSameKeys)
{
    const QDir locales(qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(VELMORA_TEST_SOURCE_DIR))
                       + QStringLiteral("/src/core/i18n/locales"));
    auto keys = [&](const char *file) {
        QFile f(locales.filePath(QString::fromLatin1(file)));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return a list.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("settings")).toObject().keys();
    };
    const QStringList english = keys("en-US.settings.json");
    // Two files without settings would give two empty lists, which compare equal.
    EXPECT_FALSE(english.isEmpty());
    // QJsonObject keeps its keys sorted, so their order in the files doesn't matter.
    EXPECT_EQ(english, keys("zh-CN.settings.json"));
    for (const QJsonValue &shortcut : defaultShortcuts()) {
        const QString name = shortcut.toObject().value(QStringLiteral("name")).toString();
        // Names carry a prefix that the keys inside the settings object lack: settings.abc is
        // looked up as abc.
        EXPECT_TRUE(english.contains(name.mid(QStringLiteral("settings.").size()))) << name.toStdString();
    }
}

} // namespace
} // namespace velmora::testing
