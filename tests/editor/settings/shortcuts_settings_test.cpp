#include "editor/settings/shortcut_text.h"
#include "editor/settings/shortcuts_settings_tab.h"
#include "stores/default_shortcuts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FormatShortcut, ModifiersInOrderThenReadableKey)
{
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

TEST(ShortcutsTab, ListsEveryShortcutUnderItsCategory)
{
    ShortcutsSettingsTab tab;
    QTreeWidget *table = tab.table();
    ASSERT_EQ(table->topLevelItemCount(), ShortcutsSettingsTab::SHORTCUT_CATEGORIES.size());
    int rows = 0;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        rows += table->topLevelItem(i)->childCount();
    EXPECT_EQ(rows, defaultShortcuts().size());
    EXPECT_EQ(table->topLevelItem(0)->text(0), QStringLiteral("settings.shortcutsSelection"));
    const QTreeWidgetItem *preview = table->topLevelItem(4);
    ASSERT_EQ(preview->childCount(), 1);
    EXPECT_EQ(preview->child(0)->text(1), QStringLiteral("F5"));
}

// Both languages name every settings text.
TEST(SettingsMessageTables, BothLanguagesHaveTheSameKeys)
{
    const QDir locales(qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(VELMORA_TEST_SOURCE_DIR))
                       + QStringLiteral("/src/core/i18n/locales"));
    auto keys = [&](const char *file) {
        QFile f(locales.filePath(QString::fromLatin1(file)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("settings")).toObject().keys();
    };
    const QStringList english = keys("en-US.settings.json");
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(english, keys("zh-CN.settings.json"));
    for (const QJsonValue &shortcut : defaultShortcuts()) {
        const QString name = shortcut.toObject().value(QStringLiteral("name")).toString();
        EXPECT_TRUE(english.contains(name.mid(QStringLiteral("settings.").size()))) << name.toStdString();
    }
}

} // namespace
} // namespace velmora
