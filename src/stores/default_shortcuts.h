#pragma once

#include <QJsonArray>

namespace velmora {

// The editor's shortcut table as stored in the editor configuration: records
// {id, name, key, modifiers {ctrl, shift, alt, meta}, context, priority, category}.
QJsonArray defaultShortcuts();

} // namespace velmora
