/*
 * Holds the header's menus as one static table, built on the first call and handed out by
 * reference, so entries stay valid for the life of the program.
 */
#include "editor/workspace/menu_config.h"

namespace velmora {

const std::vector<MenuEntryConfig> &menuConfig()
{
    // Save appears in two menus with the same action, but only the page entry carries Ctrl+S, so
    // the shortcut is listed once.
    static const std::vector<MenuEntryConfig> table = {
        {"project",
         MenuEntryConfig::Kind::DropDown,
         {{"open", "📂", "Ctrl+O", "open-project"},
          {"close", "✕", "", "close-project"},
          {"save", "💾", "", "save"},
          {"export", "📤", "", "export-project"},
          {"import", "📥", "", "import-project"}}},
        {"page",
         MenuEntryConfig::Kind::DropDown,
         {{"save", "💾", "Ctrl+S", "save"},
          {"undo", "↩️", "Ctrl+Z", "undo"},
          {"redo", "↪️", "Ctrl+Y", "redo"},
          {"history", "📜", "", "history"},
          {"select", "👆", "", "select"},
          {"paste", "📋", "Ctrl+V", "paste"}}},
        {"general", MenuEntryConfig::Kind::Submenu, {}},
    };
    return table;
}

} // namespace velmora
