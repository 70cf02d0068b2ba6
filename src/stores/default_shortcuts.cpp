/*
 * Builds the default shortcut list that the configuration starts from and resets to. Each row of
 * the table goes through entry(), which turns a compact bit mask into the full JSON record. The
 * list is built anew on each call, so a caller may change its copy freely.
 */
#include "stores/default_shortcuts.h"

#include <QJsonObject>

namespace velmora {
namespace {

// Each modifier is its own bit, so a row can combine them with |. Alt and meta have no bit because
// entry() writes them as false.
enum Modifier { None = 0, Ctrl = 1, Shift = 2 };

// A mask of Ctrl | Shift is 3: 3 & 1 sets ctrl and 3 & 2 sets shift. All four flags are written
// out, so a record states its modifiers in full. The context is "edit" for each row.
QJsonObject entry(const char *id, const char *key, int modifiers, const char *name, const char *category,
                  int priority = 5)
{
    return QJsonObject{
        {QStringLiteral("id"), QLatin1String(id)},
        {QStringLiteral("name"), QLatin1String(name)},
        {QStringLiteral("key"), QLatin1String(key)},
        {QStringLiteral("modifiers"), QJsonObject{{QStringLiteral("ctrl"), bool(modifiers & Ctrl)},
                                                  {QStringLiteral("shift"), bool(modifiers & Shift)},
                                                  {QStringLiteral("alt"), false},
                                                  {QStringLiteral("meta"), false}}},
        {QStringLiteral("context"), QStringLiteral("edit")},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("category"), QLatin1String(category)},
    };
}

} // namespace

QJsonArray defaultShortcuts()
{
    constexpr const char *selection = "settings.shortcutsSelection";
    constexpr const char *edit = "settings.shortcutsEdit";
    constexpr const char *move = "settings.shortcutsMove";
    constexpr const char *layer = "settings.shortcutsLayer";
    constexpr const char *preview = "settings.shortcutsPreview";
    // Ids must stay unique, since lookups by id stop at the first match. A record holds one key,
    // so an action with two keys needs two rows, as "redoY" and "redoZ" show. Key and modifiers
    // together must also differ: "arrowup" appears four times, with no modifier, Shift, Ctrl, and
    // Ctrl with Shift.
    return QJsonArray{
        entry("clearSelection", "escape", None, "settings.deselect", selection),
        entry("deleteSelection", "delete", None, "settings.deleteSelected", edit),
        entry("deleteSelectionBackspace", "backspace", None, "settings.deleteSelected", edit),
        entry("copy", "c", Ctrl, "settings.copy", edit),
        entry("cut", "x", Ctrl, "settings.cut", edit),
        entry("paste", "v", Ctrl, "settings.paste", edit),
        entry("duplicate", "d", Ctrl, "settings.duplicate", edit),
        entry("undo", "z", Ctrl, "settings.undo", edit),
        entry("redoY", "y", Ctrl, "settings.redo", edit),
        entry("redoZ", "z", Ctrl | Shift, "settings.redo", edit),
        entry("selectAll", "a", Ctrl, "settings.selectAll", selection),
        entry("deselectAll", "a", Ctrl | Shift, "settings.deselectAll", selection),
        entry("moveUp", "arrowup", None, "settings.moveUp", move),
        entry("moveDown", "arrowdown", None, "settings.moveDown", move),
        entry("moveLeft", "arrowleft", None, "settings.moveLeft", move),
        entry("moveRight", "arrowright", None, "settings.moveRight", move),
        entry("moveUpLarge", "arrowup", Shift, "settings.moveUpLarge", move),
        entry("moveDownLarge", "arrowdown", Shift, "settings.moveDownLarge", move),
        entry("moveLeftLarge", "arrowleft", Shift, "settings.moveLeftLarge", move),
        entry("moveRightLarge", "arrowright", Shift, "settings.moveRightLarge", move),
        entry("group", "g", Ctrl, "settings.group", edit),
        entry("ungroup", "g", Ctrl | Shift, "settings.ungroup", edit),
        entry("bringForward", "arrowup", Ctrl, "settings.layerUp", layer),
        entry("sendBackward", "arrowdown", Ctrl, "settings.layerDown", layer),
        entry("bringToFront", "arrowup", Ctrl | Shift, "settings.layerTop", layer),
        entry("sendToBack", "arrowdown", Ctrl | Shift, "settings.layerBottom", layer),
        entry("save", "s", Ctrl, "settings.save", edit, 10),
        entry("saveAll", "s", Ctrl | Shift, "settings.saveAll", edit, 10),
        entry("previewInNewTab", "f5", None, "settings.previewInNewTab", preview, 10),
    };
}

} // namespace velmora
