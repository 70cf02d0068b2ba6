/*
 * Checks how ConfigStore loads, merges, saves and resets its sections, with a map in memory in
 * place of real storage. Building a second store on the same map stands for a reload of the
 * program: what it reports can come only from what the first one wrote or from the defaults.
 * Further tests cover the search for shortcut conflicts and the import of whole sections.
 */
#include "stores/config_store.h"

#include <QJsonDocument>
#include <QMap>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An in-memory local store that can be told to refuse writes.
struct MemoryStorage
{
    QMap<QString, QString> items;
    bool failWrites = false;

    // Both functions hold a pointer to this object, so it must outlive the store that uses them.
    // The tests declare it before the store, and locals are destroyed in reverse order.
    ConfigStorage storage()
    {
        return {[this](const QString &key) -> std::optional<QString> {
                    // A missing key gives no value at all, which differs from a stored empty
                    // string.
                    if (!items.contains(key))
                        return std::nullopt;
                    return items.value(key);
                },
                [this](const QString &key, const QString &value) {
                    // The flag is read at each write, so a test can switch it on after the store
                    // has been built. A refused write leaves the map as it was.
                    if (failWrites)
                        return Status::failure(QStringLiteral("quota exceeded"));
                    items.insert(key, value);
                    return Status();
                }};
    }
};

const QString kKey = QString::fromLatin1(ConfigStore::STORAGE_KEY);

// Text that does not parse, or is not an object, gives an empty object without an error, so a
// typing mistake in a test's JSON goes unnoticed here.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ConfigStore, StoredSectionsAreMergedOverTheDefaults)
{
    MemoryStorage memory;
    memory.items.insert(kKey, QStringLiteral(R"({"ui":{"theme":"light"}})"));
    ConfigStore store(memory.storage());
    // The expected value is the default with one key of "ui" replaced. A store that took the
    // stored section as a whole would lose the other keys and fail.
    QJsonObject expected = ConfigStore::defaultConfig();
    QJsonObject ui = expected.value(QStringLiteral("ui")).toObject();
    ui.insert(QStringLiteral("theme"), QStringLiteral("light"));
    expected.insert(QStringLiteral("ui"), ui);
    EXPECT_EQ(store.exportConfig(), expected);
}

TEST(ConfigStore, UnusableStoredValuesFallBackToDefaults)
{
    // Three degrees of damage: no JSON at all, JSON that is not an object, and an object whose
    // sections each have the wrong type.
    const char *stored[] = {"{not json", "[1,2]", R"({"ui":5,"shortcuts":{"a":1},"canvas":"x"})"};
    for (const char *text : stored) {
        MemoryStorage memory;
        memory.items.insert(kKey, QString::fromLatin1(text));
        ConfigStore store(memory.storage());
        EXPECT_EQ(store.exportConfig(), ConfigStore::defaultConfig()) << text;
    }
}

TEST(ConfigStore, ResetSurvivesAReload)
{
    MemoryStorage memory;
    {
        ConfigStore store(memory.storage());
        ASSERT_TRUE(store.updateCanvasConfig(obj(R"({"gridSize":40})")));
        ASSERT_TRUE(store.updateShortcut(QStringLiteral("copy"), obj(R"({"key":"k"})")));
        // The reset has to be written to storage too. Otherwise the second store would read back
        // the grid size of 40 and the key "k" for copy.
        ASSERT_TRUE(store.resetConfig());
    }
    ConfigStore reloaded(memory.storage());
    EXPECT_EQ(reloaded.exportConfig(), ConfigStore::defaultConfig());
}

TEST(ConfigStore, UpdatesPersistAndAnnounceTheirSection)
{
    MemoryStorage memory;
    ConfigStore store(memory.storage());
    QStringList sections;
    QObject::connect(&store, &ConfigStore::configChanged, &store, [&sections](const QString &s) { sections << s; });
    ASSERT_TRUE(store.updateToolConfig(obj(R"({"lineWidth":5})")));
    ASSERT_TRUE(store.updateAutoSaveConfig(obj(R"({"interval":60})")));
    // Comparing the whole list shows that each update announced its own section exactly once and
    // in order.
    EXPECT_EQ(sections, (QStringList{QStringLiteral("tools"), QStringLiteral("autoSave")}));

    ConfigStore reloaded(memory.storage());
    EXPECT_EQ(reloaded.tools().value(QStringLiteral("lineWidth")).toInt(), 5);
    // The font was not part of the update, so the new line width was merged into the section and
    // did not replace it.
    EXPECT_EQ(reloaded.tools().value(QStringLiteral("fontFamily")).toString(), QStringLiteral("Arial"));
    EXPECT_EQ(reloaded.autoSave().value(QStringLiteral("interval")).toInt(), 60);
}

TEST(ConfigStore, AFailedSaveIsReportedAndKeepsTheSettingInMemory)
{
    MemoryStorage memory;
    ConfigStore store(memory.storage());
    // Set after the store is built, so the failure hits the write made by the update.
    memory.failWrites = true;
    const Status status = store.updateUIConfig(obj(R"({"theme":"light"})"));
    EXPECT_FALSE(status);
    EXPECT_EQ(status.error(), QStringLiteral("quota exceeded"));
    // The new theme stays in use although it could not be saved; the caller learns of the failure
    // from the returned status.
    EXPECT_EQ(store.ui().value(QStringLiteral("theme")).toString(), QStringLiteral("light"));
}

TEST(ConfigStore, ShortcutConflicts)
{
    MemoryStorage memory;
    ConfigStore store(memory.storage());
    // Moves this shortcut to the global context, which the "f5" case in the table relies on.
    ASSERT_TRUE(store.updateShortcut(QStringLiteral("previewInNewTab"), obj(R"({"context":"global"})")));
    struct Case
    {
        const char *key;
        const char *modifiers;
        const char *context;
        const char *exclude;
        const char *conflictId; // empty: no conflict
    };
    const Case cases[] = {
        {"z", R"({"ctrl":true})", "edit", "", "undo"},               // shift of redoZ is not compared
        {"Z", R"({"ctrl":true,"shift":false})", "edit", "", "undo"}, // undo, key compared without case
        {"z", R"({"ctrl":false})", "edit", "", ""},
        {"d", R"({"ctrl":true})", "edit", "duplicate", ""}, // the shortcut being edited
        {"d", R"({"ctrl":true})", "preview", "", ""},       // other context
        {"f5", R"({})", "preview", "", "previewInNewTab"},  // a global shortcut meets every context
        {"q", R"({})", "edit", "", ""},
    };
    for (const Case &c : cases) {
        const auto conflict = store.findShortcutConflict(QString::fromLatin1(c.key), obj(c.modifiers),
                                                         QString::fromLatin1(c.context),
                                                         QString::fromLatin1(c.exclude));
        // No conflict becomes an empty string, so a row with an empty conflictId compares equal
        // just when nothing was found.
        EXPECT_EQ(conflict ? conflict->value("id").toString() : QString(), QString::fromLatin1(c.conflictId))
            << c.key << " " << c.modifiers << " " << c.context;
    }
}

TEST(ConfigStore, ShortcutUpdatesAndResets)
{
    MemoryStorage memory;
    ConfigStore store(memory.storage());
    EXPECT_FALSE(store.updateShortcut(QStringLiteral("nope"), obj(R"({"key":"k"})")));
    // The id inside the update is ignored: the key changes to "k", but the shortcut is still found
    // as "copy" and no "renamed" appears.
    ASSERT_TRUE(store.updateShortcut(QStringLiteral("copy"), obj(R"({"key":"k","id":"renamed"})")));
    EXPECT_EQ(store.getShortcut(QStringLiteral("copy"))->value(QStringLiteral("key")).toString(), QStringLiteral("k"));
    EXPECT_FALSE(store.getShortcut(QStringLiteral("renamed")).has_value());

    // The second element has no id and so matches no shortcut. It does not make the call fail or
    // keep "cut" from being changed.
    ASSERT_TRUE(store.updateShortcuts(QJsonArray{obj(R"({"id":"cut","key":"j"})"), obj(R"({"key":"orphan"})")}));
    EXPECT_EQ(store.getShortcut(QStringLiteral("cut"))->value(QStringLiteral("key")).toString(), QStringLiteral("j"));

    // Resets one shortcut; "cut" keeps its "j" until all are reset below.
    ASSERT_TRUE(store.resetShortcut(QStringLiteral("copy")));
    EXPECT_EQ(store.getShortcut(QStringLiteral("copy"))->value(QStringLiteral("key")).toString(), QStringLiteral("c"));
    ASSERT_TRUE(store.resetAllShortcuts());
    EXPECT_EQ(store.getAllShortcuts(), ConfigStore::defaultConfig().value(QStringLiteral("shortcuts")).toArray());
}

TEST(ConfigStore, ImportReplacesPresentSectionsAndRejectsMalformedOnes)
{
    MemoryStorage memory;
    ConfigStore store(memory.storage());
    // A value other than the default, so the last check can tell an untouched section from a reset
    // one.
    ASSERT_TRUE(store.updateToolConfig(obj(R"({"lineWidth":9})")));

    // The "ui" part is valid but "canvas" is an array. The whole import is refused, and the theme
    // stays dark, so no section may be applied before all have been checked.
    EXPECT_FALSE(store.importConfig(obj(R"({"ui":{"theme":"light"},"canvas":[1]})")));
    EXPECT_EQ(store.ui().value(QStringLiteral("theme")).toString(), QStringLiteral("dark")) << "nothing changed";

    ASSERT_TRUE(store.importConfig(obj(R"({"ui":{"theme":"light"}})")));
    EXPECT_EQ(store.ui().value(QStringLiteral("theme")).toString(), QStringLiteral("light"));
    // The imported section holds just a theme, yet the panel width can still be read: keys missing
    // from an import are filled in.
    EXPECT_EQ(store.ui().value(QStringLiteral("leftPanelWidth")).toInt(), 220);
    EXPECT_EQ(store.tools().value(QStringLiteral("lineWidth")).toInt(), 9) << "absent sections stay";
}

} // namespace
} // namespace velmora
