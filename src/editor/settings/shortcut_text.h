#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora {

// "Ctrl", "Shift", "Alt", "Meta" for the modifiers set, in this order, then the
// key as people read it ("escape" → "Esc", "arrowup" → "↑", "c" → "C"), joined by "+".
QString formatShortcut(const QString &key, const QJsonObject &modifiers);

} // namespace velmora
