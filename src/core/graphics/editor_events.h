#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmora {

// The editor's event names. Values are the names on the bus, also visible to
// user scripts, so they never change.
namespace Events {
inline const QString GRAPHIC_ADDED = QStringLiteral("graphic_added");
inline const QString GRAPHIC_REMOVED = QStringLiteral("graphic_removed");
inline const QString GRAPHIC_SELECTED = QStringLiteral("graphic_selected");
inline const QString GRAPHIC_UPDATED = QStringLiteral("graphic_updated");
inline const QString GRAPHIC_MOVED = QStringLiteral("graphic_moved");
inline const QString GRAPHIC_RESIZED = QStringLiteral("graphic_resized");
inline const QString PAGE_ADDED = QStringLiteral("page_added");
inline const QString PAGE_REMOVED = QStringLiteral("page_removed");
inline const QString PAGE_SWITCHED = QStringLiteral("page_switched");
inline const QString PAGE_UPDATED = QStringLiteral("page_updated");
inline const QString CANVAS_ZOOMED = QStringLiteral("canvas_zoomed");
inline const QString CANVAS_PANNED = QStringLiteral("canvas_panned");
inline const QString CANVAS_RESIZED = QStringLiteral("canvas_resized");
inline const QString SELECTION_CHANGED = QStringLiteral("selection_changed");
inline const QString SELECTION_CLEARED = QStringLiteral("selection_cleared");
inline const QString UNDO = QStringLiteral("undo");
inline const QString REDO = QStringLiteral("redo");
inline const QString COPY = QStringLiteral("copy");
inline const QString PASTE = QStringLiteral("paste");
inline const QString CUT = QStringLiteral("cut");
inline const QString DELETE_ = QStringLiteral("delete"); // DELETE is a macro on some platforms
inline const QString LAYOUT_CHANGED = QStringLiteral("layout_changed");
inline const QString ALIGNMENT_CHANGED = QStringLiteral("alignment_changed");
inline const QString DISTRIBUTION_CHANGED = QStringLiteral("distribution_changed");
inline const QString GROUP_CREATED = QStringLiteral("group_created");
inline const QString GROUP_DELETED = QStringLiteral("group_deleted");
inline const QString GROUP_UPDATED = QStringLiteral("group_updated");
inline const QString GROUP_TRANSFORMED = QStringLiteral("group_transformed");
inline const QString GROUP_MOVED = QStringLiteral("group_moved");
inline const QString GROUP_SCALED = QStringLiteral("group_scaled");
inline const QString GROUP_ROTATED = QStringLiteral("group_rotated");
inline const QString GROUP_EDIT_MODE_CHANGED = QStringLiteral("group_edit_mode_changed");
inline const QString EXPORT_STARTED = QStringLiteral("export_started");
inline const QString EXPORT_COMPLETED = QStringLiteral("export_completed");
inline const QString EXPORT_FAILED = QStringLiteral("export_failed");
inline const QString SHARE_LINK_GENERATED = QStringLiteral("share_link_generated");
inline const QString PROJECT_LOADED = QStringLiteral("project_loaded");
inline const QString SETTINGS_CHANGED = QStringLiteral("settings_changed");
inline const QString THEME_CHANGED = QStringLiteral("theme_changed");
inline const QString AUTO_SAVE = QStringLiteral("auto_save");

// Every value above, in declaration order (for the scripting surface).
QStringList all();
} // namespace Events

// Hyphenated command and notification names carried on the same bus.
namespace EditorCommands {
inline const QString SAVE_PAGE = QStringLiteral("save-page");
inline const QString SAVE_ALL_PAGES = QStringLiteral("save-all-pages");
inline const QString PREVIEW_IN_NEW_TAB = QStringLiteral("preview-in-new-tab");
inline const QString LAYOUT_CONFIG_CHANGED = QStringLiteral("layout-config-changed");
inline const QString SETTINGS_CONFIRM = QStringLiteral("settings-confirm");
inline const QString RESET_PANEL_LAYOUT = QStringLiteral("reset-panel-layout");
inline const QString CONFIG_CHANGED = QStringLiteral("config-changed");
inline const QString GROUP_MOVED = QStringLiteral("group-moved");
inline const QString GROUP_SCALED = QStringLiteral("group-scaled");
inline const QString GROUP_ROTATED = QStringLiteral("group-rotated");
inline const QString PAGE_IMPORTED = QStringLiteral("page-imported");
inline const QString PAGE_GROUP_CREATED = QStringLiteral("page-group-created");
inline const QString PAGE_GROUP_RENAMED = QStringLiteral("page-group-renamed");
inline const QString PAGE_GROUP_DELETED = QStringLiteral("page-group-deleted");
inline const QString PAGE_REFRESH = QStringLiteral("page-refresh");
inline const QString PAGE_MOVED = QStringLiteral("page-moved");
inline const QString PAGE_RENAMED = QStringLiteral("page-renamed");
inline const QString PAGE_CREATED = QStringLiteral("page-created");
inline const QString PAGE_REMOVED = QStringLiteral("page-removed");
inline const QString ACTIVE_PAGE_CHANGED = QStringLiteral("active-page-changed");
inline const QString GRAPHICS_COPIED_BETWEEN_PAGES = QStringLiteral("graphics-copied-between-pages");
inline const QString GRAPHICS_MOVED_BETWEEN_PAGES = QStringLiteral("graphics-moved-between-pages");
inline const QString GRAPHICS_COPIED_TO_CLIPBOARD = QStringLiteral("graphics-copied-to-clipboard");
inline const QString GRAPHICS_CUT_TO_CLIPBOARD = QStringLiteral("graphics-cut-to-clipboard");
inline const QString GRAPHICS_PASTED_FROM_CLIPBOARD = QStringLiteral("graphics-pasted-from-clipboard");
} // namespace EditorCommands

// The type with its first character upper-cased, then "_" and one more than the
// highest number already used by a name of that form ("Button_0" when none).
QString getNextGraphicName(const QString &type, const QStringList &existingNames);

// Names for many new graphics at once, as getNextGraphicName would give them one
// by one: each type's names are read once, then its number counts up.
class GraphicNamer
{
public:
    explicit GraphicNamer(QStringList existingNames) : m_names(std::move(existingNames)) {}
    QString next(const QString &type);

private:
    QStringList m_names;
    QHash<QString, qint64> m_next; // by type
};

} // namespace velmora
