#pragma once

#include <QIcon>
#include <QString>

namespace velmora {

// Colour emoji are expensive to measure and draw as text (every use decodes a
// glyph bitmap), so lists that show one per row use a picture made once per
// emoji. GUI thread only.
QIcon emojiIcon(const QString &emoji);

} // namespace velmora
