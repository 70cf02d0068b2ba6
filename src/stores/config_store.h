#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class LocalStore;

// Where the configuration is kept; tests give an in-memory map.
struct ConfigStorage
{
    std::function<std::optional<QString>(const QString &key)> getItem;
    std::function<Status(const QString &key, const QString &value)> setItem;

    static ConfigStorage fromLocalStore(LocalStore &store);
};

// The user's editor settings (store id "config"), kept under the local-store
// key "scada-editor-config". Every update saves at once.
class ConfigStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char STORE_ID[] = "config";
    static constexpr char STORAGE_KEY[] = "scada-editor-config";

    explicit ConfigStore(ConfigStorage storage, QObject *parent = nullptr);

    static QJsonObject defaultConfig();

    QJsonObject tools() const { return m_config.value(QStringLiteral("tools")).toObject(); }
    QJsonObject canvas() const { return m_config.value(QStringLiteral("canvas")).toObject(); }
    QJsonObject ui() const { return m_config.value(QStringLiteral("ui")).toObject(); }
    QJsonObject autoSave() const { return m_config.value(QStringLiteral("autoSave")).toObject(); }

    Status saveConfig();
    Status updateToolConfig(const QJsonObject &members);
    Status updateCanvasConfig(const QJsonObject &members);
    Status updateUIConfig(const QJsonObject &members);
    Status updateAutoSaveConfig(const QJsonObject &members);

    Status updateShortcut(const QString &id, const QJsonObject &members);
    Status updateShortcuts(const QJsonArray &shortcuts);
    Status resetShortcut(const QString &id);
    Status resetAllShortcuts();
    std::optional<QJsonObject> getShortcut(const QString &id) const;
    QJsonArray getAllShortcuts() const { return m_config.value(QStringLiteral("shortcuts")).toArray(); }
    // The other shortcut that takes the same key in an overlapping context, comparing
    // only the modifier flags that `modifiers` names.
    std::optional<QJsonObject> findShortcutConflict(const QString &key, const QJsonObject &modifiers,
                                                    const QString &context, const QString &excludeId = {}) const;

    Status resetConfig();
    // Replaces the sections present in `record`; a malformed record changes nothing.
    Status importConfig(const QJsonObject &record);
    QJsonObject exportConfig() const { return m_config; }

signals:
    // "tools", "canvas", "ui", "autoSave", "shortcuts" or "all".
    void configChanged(const QString &section);

private:
    void load();
    Status updateSection(const QString &section, const QJsonObject &members);
    Status replaceShortcuts(QJsonArray shortcuts, const QString &changedSection);

    ConfigStorage m_storage;
    QJsonObject m_config;
};

} // namespace velmora
