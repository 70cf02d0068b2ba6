#pragma once

#include <QString>

#include <vector>

namespace velmora {

// One entry of a header drop-down: label "menu." + id.
struct MenuItemConfig
{
    const char *id;
    const char *icon;
    const char *shortcut; // shown and bound; empty for none
    const char *action;
};

struct MenuEntryConfig
{
    enum class Kind { DropDown, Submenu };
    const char *id;
    Kind kind;
    std::vector<MenuItemConfig> items; // a submenu lists the component library instead
};

// The header's menu table (`menuConfig`).
const std::vector<MenuEntryConfig> &menuConfig();

} // namespace velmora
