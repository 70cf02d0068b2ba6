#pragma once

#include <QString>

namespace velmora {

// Where the last save of a project document stands. It never returns to Idle
// by itself: the status line keeps showing the last outcome.
enum class SaveStatus { Idle, Saving, Success, Error };

// "idle", "saving", "success" or "error".
QString saveStatusName(SaveStatus status);

} // namespace velmora
