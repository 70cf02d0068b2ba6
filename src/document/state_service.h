#pragma once

#include "core/base/result.h"
#include "document/project_migration.h"
#include "core/base/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

class ErrorService;
class EventBus;
class GraphicFactory;
class GraphicStore;
class LocalStore;
class PageStore;

// The local project library: named snapshots of the open pages
// ("scada-editor-projects"), graphic templates ("scada-editor-templates") and
// a periodic auto-save copy ("scada-editor-auto-save") while edit mode is on.
// Every operation fails until init() bound the page and graphic stores.
class StateService : public QObject
{
    Q_OBJECT
public:
    static const QString NOT_INITIALIZED; // "StateService not initialized. Call init() first."
    static constexpr int DEFAULT_AUTO_SAVE_MS = 30'000;
    static constexpr int MIN_AUTO_SAVE_MS = 1'000;
    static constexpr int TEMPLATE_OFFSET = 20;

    // Without an error service, storage failures go to the application-wide one.
    StateService(LocalStore &store, Clock &clock, ErrorService *errors = nullptr, QObject *parent = nullptr);
    ~StateService() override;

    // Binds the stores and starts auto-save as "scada-editor-settings" says
    // ({"autoSave": bool, "autoSaveInterval": ms}; default on, every 30 s).
    void init(PageStore &pages, GraphicStore &graphics, const GraphicFactory &factory, EventBus *bus = nullptr);
    bool isInitialized() const { return m_pages != nullptr; }

    void setEditMode(bool editing) { m_editMode = editing; }
    bool getEditMode() const { return m_editMode; }
    Status startAutoSave(int intervalMs);
    void stopAutoSave();
    bool isAutoSaving() const { return m_autoSaveTimer.has_value(); }
    // One auto-save tick: writes pages and current page while editing.
    Status autoSave();

    Result<QJsonObject> saveProject(const QString &name);
    Result<bool> loadProject(int index);
    Result<bool> deleteProject(int index);
    QJsonArray projects() const;

    // Null when nothing is selected.
    Result<std::optional<QJsonObject>> saveTemplate(const QString &name);
    Status applyTemplate(int index);

    // "add" {type, x, y, width, height}, "update" {id, properties}, "delete" {id},
    // "move" {id, x, y}; all inside one store batch. Unknown operations are refused up front.
    Status batchOperation(const QJsonArray &operations);

    Result<QString> exportProject() const;
    Result<bool> importProject(const QString &jsonText);

    void registerSchemaMigrations(const QString &type, MigrationSteps steps);
    const MigrationsByType &getSchemaMigrations() const { return m_migrations; }
    void cleanup();

private:
    Status requireInit() const;
    QJsonArray readList(const QString &key) const;
    Status writeValue(const QString &key, const QJsonValue &value, const QString &operation);
    Status removeKey(const QString &key);
    QJsonArray currentPages() const;
    // Migrates the pages and replaces the store's with them; the first becomes current.
    bool replacePages(const QJsonArray &pages);
    void scheduleTick(int intervalMs);

    LocalStore &m_store;
    Clock &m_clock;
    ErrorService *m_errors;
    PageStore *m_pages = nullptr;
    GraphicStore *m_graphics = nullptr;
    EventBus *m_bus = nullptr;
    const GraphicFactory *m_factory = nullptr;
    bool m_editMode = false;
    std::optional<Clock::TimerId> m_autoSaveTimer;
    MigrationsByType m_migrations;
};

} // namespace velmora
