#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace velmora::plugins {

// Breaks text into lines no wider than `maxWidth`: at line breaks, then at
// spaces, and inside words that are wider than a line (CJK text has no
// spaces). With maxLines > 0 the last kept line ends in an ellipsis when text
// was left over.
QStringList wrapText(const QString &text, const QFont &font, double maxWidth, int maxLines = 0);

} // namespace velmora::plugins
