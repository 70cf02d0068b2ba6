/*
 * Keeps the editor settings as one JSON object, made of named sections and a shortcut list, and
 * mirrors it as text in a key-value store. Construction lays the stored text over the built-in
 * defaults. After that an update, reset or import changes the object in memory, emits
 * configChanged and then writes the whole object back. Shortcut edits work on a copy of the list
 * and put it back in one step, so a failed lookup leaves the settings as they were. A failed write
 * is reported to the caller but does not undo the change in memory.
 */
#include "stores/config_store.h"

#include "core/storage/local_store.h"
#include "stores/default_shortcuts.h"

#include <QDebug>
#include <QJsonDocument>

namespace velmora {
namespace {

const QString kShortcuts = QStringLiteral("shortcuts");
// The sections that are objects and merge member by member. The shortcut list is an array and is
// replaced whole, so it is handled apart.
const QStringList kSections = {QStringLiteral("tools"), QStringLiteral("canvas"), QStringLiteral("ui"),
                               QStringLiteral("autoSave")};

// The merge is shallow: a member of `over` replaces the whole member in `base`, nested objects
// included. Base {a: 1, m: {x: 1, y: 2}} with over {m: {x: 5}} gives {a: 1, m: {x: 5}}, so y is
// gone.
QJsonObject merged(QJsonObject base, const QJsonObject &over)
{
    for (auto it = over.begin(); it != over.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Gives the first match or -1. An entry without a text id reads as "", so an empty `id` would
// match it.
int indexOfShortcut(const QJsonArray &shortcuts, const QString &id)
{
    for (int i = 0; i < shortcuts.size(); ++i) {
        if (shortcuts.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

} // namespace

// The lambdas hold a reference, so the store must outlive this object and its copies, the one
// inside ConfigStore included.
ConfigStorage ConfigStorage::fromLocalStore(LocalStore &store)
{
    return {[&store](const QString &key) { return store.getItem(key); },
            [&store](const QString &key, const QString &value) { return store.setItem(key, value); }};
}

ConfigStore::ConfigStore(ConfigStorage storage, QObject *parent) : QObject(parent), m_storage(std::move(storage))
{
    load();
}

// Base for load(), resetConfig() and importConfig(). A member added to a section here also reaches
// users with an older stored record, because load() merges that record over these values.
QJsonObject ConfigStore::defaultConfig()
{
    return QJsonObject{
        {QStringLiteral("tools"), QJsonObject{{QStringLiteral("selectedTool"), QStringLiteral("select")},
                                              {QStringLiteral("fillColor"), QStringLiteral("#4CAF50")},
                                              {QStringLiteral("strokeColor"), QStringLiteral("#388E3C")},
                                              {QStringLiteral("lineWidth"), 2},
                                              {QStringLiteral("fontSize"), 14},
                                              {QStringLiteral("fontFamily"), QStringLiteral("Arial")}}},
        {QStringLiteral("canvas"), QJsonObject{{QStringLiteral("grid"), true},
                                               {QStringLiteral("gridSize"), 20},
                                               {QStringLiteral("snapToGrid"), true},
                                               {QStringLiteral("showRulers"), true},
                                               {QStringLiteral("zoom"), 1},
                                               {QStringLiteral("scaleMin"), 20},
                                               {QStringLiteral("scaleMax"), 300},
                                               {QStringLiteral("zoomStep"), 5},
                                               {QStringLiteral("renderMode"), QStringLiteral("canvas")},
                                               {QStringLiteral("useCanvasSelection"), false}}},
        {QStringLiteral("ui"), QJsonObject{{QStringLiteral("showToolbar"), true},
                                           {QStringLiteral("showPropertyPanel"), true},
                                           {QStringLiteral("showLayerPanel"), true},
                                           {QStringLiteral("theme"), QStringLiteral("dark")},
                                           {QStringLiteral("language"), QStringLiteral("zh-CN")},
                                           {QStringLiteral("leftPanelWidth"), 220},
                                           {QStringLiteral("rightPanelWidth"), 320},
                                           {QStringLiteral("leftPanelCollapsed"), false},
                                           {QStringLiteral("rightPanelCollapsed"), false},
                                           {QStringLiteral("minPanelWidth"), 200},
                                           {QStringLiteral("maxPanelWidth"), 600},
                                           {QStringLiteral("collapsedPanelWidth"), 16},
                                           {QStringLiteral("headerHeight"), 60},
                                           {QStringLiteral("sidebarWidth"), 200},
                                           {QStringLiteral("aiAssistantVisible"), true},
                                           {QStringLiteral("aiAssistantX"), QJsonValue::Null},
                                           {QStringLiteral("aiAssistantY"), QJsonValue::Null}}},
        {QStringLiteral("autoSave"), QJsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("interval"), 300}}},
        {kShortcuts, defaultShortcuts()},
    };
}

void ConfigStore::load()
{
    // Defaults go in first so that each early return below leaves a complete configuration.
    m_config = defaultConfig();
    // Calling an empty std::function throws, so a storage without a reader counts as nothing
    // stored.
    const std::optional<QString> stored = m_storage.getItem ? m_storage.getItem(QString::fromLatin1(STORAGE_KEY))
                                                            : std::nullopt;
    if (!stored)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Valid JSON whose top level is an array is refused too. The defaults stay in use, and the
    // stored text is left alone until the next save replaces it.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCritical().noquote() << "Failed to load state from localStorage key:" << QString::fromLatin1(STORAGE_KEY);
        return;
    }
    const QJsonObject record = doc.object();
    // Stored {"canvas": {"zoom": 2}} gives zoom 2 while gridSize keeps its default of 20. A
    // section of the wrong type is passed over.
    for (const QString &section : kSections) {
        const QJsonValue value = record.value(section);
        if (value.isObject())
            m_config.insert(section, merged(m_config.value(section).toObject(), value.toObject()));
    }
    // A stored list is taken as it stands, with no missing defaults filled in; resetShortcut() can
    // append one.
    if (record.value(kShortcuts).isArray())
        m_config.insert(kShortcuts, record.value(kShortcuts));
}

Status ConfigStore::saveConfig()
{
    if (!m_storage.setItem)
        return Status::failure(QStringLiteral("no storage"));
    const QString text = QString::fromUtf8(QJsonDocument(m_config).toJson(QJsonDocument::Compact));
    Status status = m_storage.setItem(QString::fromLatin1(STORAGE_KEY), text);
    if (!status)
        qCritical().noquote() << QStringLiteral("[%1] Failed to persist state:").arg(QString::fromLatin1(STORAGE_KEY))
                              << status.error();
    return status;
}

Status ConfigStore::updateSection(const QString &section, const QJsonObject &members)
{
    m_config.insert(section, merged(m_config.value(section).toObject(), members));
    // Emitted after the insert so that listeners calling the getters see the new values, and
    // before the save, so it goes out even when the write fails.
    emit configChanged(section);
    return saveConfig();
}

Status ConfigStore::updateToolConfig(const QJsonObject &members)
{
    return updateSection(QStringLiteral("tools"), members);
}
Status ConfigStore::updateCanvasConfig(const QJsonObject &members)
{
    return updateSection(QStringLiteral("canvas"), members);
}
Status ConfigStore::updateUIConfig(const QJsonObject &members)
{
    return updateSection(QStringLiteral("ui"), members);
}
Status ConfigStore::updateAutoSaveConfig(const QJsonObject &members)
{
    return updateSection(QStringLiteral("autoSave"), members);
}

Status ConfigStore::replaceShortcuts(QJsonArray shortcuts, const QString &changedSection)
{
    m_config.insert(kShortcuts, shortcuts);
    emit configChanged(changedSection);
    return saveConfig();
}

Status ConfigStore::updateShortcut(const QString &id, const QJsonObject &members)
{
    QJsonArray shortcuts = getAllShortcuts();
    const int index = indexOfShortcut(shortcuts, id);
    if (index < 0)
        return Status::failure(QStringLiteral("Unknown shortcut: %1").arg(id));
    // A `modifiers` object given here replaces the old one whole; a flag it leaves out later reads
    // as false.
    QJsonObject updated = merged(shortcuts.at(index).toObject(), members);
    updated.insert(QStringLiteral("id"), id); // the id names the action; it is not editable
    shortcuts.replace(index, updated);
    return replaceShortcuts(shortcuts, kShortcuts);
}

// Ids that are not in the list are skipped without an error. One signal and one save cover the
// whole batch, even when nothing matched.
Status ConfigStore::updateShortcuts(const QJsonArray &list)
{
    QJsonArray shortcuts = getAllShortcuts();
    for (const QJsonValue &value : list) {
        const QJsonObject members = value.toObject();
        const QString id = members.value(QStringLiteral("id")).toString();
        const int index = indexOfShortcut(shortcuts, id);
        // The check for an empty id keeps members without an id from being merged into a stored
        // entry that also lacks one.
        if (!id.isEmpty() && index >= 0)
            shortcuts.replace(index, merged(shortcuts.at(index).toObject(), members));
    }
    return replaceShortcuts(shortcuts, kShortcuts);
}

Status ConfigStore::resetShortcut(const QString &id)
{
    const QJsonArray defaults = defaultShortcuts();
    const int defaultIndex = indexOfShortcut(defaults, id);
    QJsonArray shortcuts = getAllShortcuts();
    const int index = indexOfShortcut(shortcuts, id);
    // Only ids in the default table can be reset; any other id fails here, even if the user's list
    // has it.
    if (defaultIndex < 0)
        return Status::failure(QStringLiteral("Unknown shortcut: %1").arg(id));
    if (index < 0)
        shortcuts.append(defaults.at(defaultIndex));
    else
        shortcuts.replace(index, defaults.at(defaultIndex));
    return replaceShortcuts(shortcuts, kShortcuts);
}

Status ConfigStore::resetAllShortcuts()
{
    return replaceShortcuts(defaultShortcuts(), kShortcuts);
}

std::optional<QJsonObject> ConfigStore::getShortcut(const QString &id) const
{
    const QJsonArray shortcuts = getAllShortcuts();
    const int index = indexOfShortcut(shortcuts, id);
    if (index < 0)
        return std::nullopt;
    return shortcuts.at(index).toObject();
}

// Returns the first clash in list order. With the default table, key "Z", modifiers {ctrl: true}
// and context "edit" return "undo": shift is not named, so it is not compared, and "undo" stands
// before "redoZ". Adding shift: true rules out "undo", whose shift is false, and returns "redoZ".
// Empty modifiers match on key and context alone.
std::optional<QJsonObject> ConfigStore::findShortcutConflict(const QString &key, const QJsonObject &modifiers,
                                                             const QString &context, const QString &excludeId) const
{
    static const QStringList flags = {QStringLiteral("ctrl"), QStringLiteral("shift"), QStringLiteral("alt"),
                                      QStringLiteral("meta")};
    for (const QJsonValue &value : getAllShortcuts()) {
        const QJsonObject shortcut = value.toObject();
        if (!excludeId.isEmpty() && shortcut.value(QStringLiteral("id")).toString() == excludeId)
            continue;
        if (shortcut.value(QStringLiteral("key")).toString().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString otherContext = shortcut.value(QStringLiteral("context")).toString();
        if (otherContext != context && otherContext != QStringLiteral("global"))
            continue;
        const QJsonObject otherModifiers = shortcut.value(QStringLiteral("modifiers")).toObject();
        const bool sameFlags = std::all_of(flags.begin(), flags.end(), [&](const QString &flag) {
            return !modifiers.contains(flag) || modifiers.value(flag).toBool() == otherModifiers.value(flag).toBool();
        });
        if (sameFlags)
            return shortcut;
    }
    return std::nullopt;
}

Status ConfigStore::resetConfig()
{
    m_config = defaultConfig();
    emit configChanged(QStringLiteral("all"));
    return saveConfig();
}

Status ConfigStore::importConfig(const QJsonObject &record)
{
    // All type checks run before the first insert, so a bad section late in the record cannot
    // leave a half-applied import.
    for (const QString &section : kSections) {
        if (record.contains(section) && !record.value(section).isObject())
            return Status::failure(QStringLiteral("Invalid configuration section: %1").arg(section));
    }
    if (record.contains(kShortcuts) && !record.value(kShortcuts).isArray())
        return Status::failure(QStringLiteral("Invalid configuration section: %1").arg(kShortcuts));

    const QJsonObject defaults = defaultConfig();
    // An imported section stands on the defaults, as it would after a reload.
    for (const QString &section : kSections) {
        // Importing {"ui": {"theme": "light"}} sets the theme and puts the other ui members back
        // to their defaults, so a panel width the user had changed returns to 220. Sections absent
        // from the record keep their current values.
        if (record.contains(section))
            m_config.insert(section, merged(defaults.value(section).toObject(), record.value(section).toObject()));
    }
    if (record.contains(kShortcuts))
        m_config.insert(kShortcuts, record.value(kShortcuts));
    emit configChanged(QStringLiteral("all"));
    return saveConfig();
}

} // namespace velmora
