#pragma once

#include "stores/graphic_clipboard.h"

#include <QByteArray>

#include <optional>

class QMimeData;

namespace velmora {

// Copied graphics on the system clipboard, so they paste into another editor
// window: a private type holding the records, and their JSON as plain text
// for other programs. Nothing but that private type is ever read back.
namespace system_graphic_clipboard {

inline constexpr char MIME_TYPE[] = "application/x-velmora-graphics";

QByteArray encode(const GraphicClipboard &clipboard);
// None for anything but a well-formed copy with at least one graphic record.
// A cut made in another window pastes as a copy: its page is not ours to change.
std::optional<GraphicClipboard> decode(const QByteArray &data);

// Stamps the window's clipboard with a new serial and puts it on the system clipboard.
GraphicClipboard publish(GraphicClipboard clipboard);
// The system clipboard's graphics when they are another copy than `current`.
std::optional<GraphicClipboard> newerThan(const GraphicClipboard &current);

} // namespace system_graphic_clipboard
} // namespace velmora
