#pragma once

namespace velmora {

class ThemeManager;
class Clock;

struct ConsoleServicesConfig
{
    ThemeManager *theme = nullptr; // the program's theme (the top bar's selector); may be null
    Clock *clock = nullptr;        // null: the process clock
};

// Registers the console frame ("system" layout), the overview and terminal
// views, and gives every window its menu store. Call once before the first
// window opens; the pointers must outlive every window.
void installConsoleServices(const ConsoleServicesConfig &config);

} // namespace velmora
