#pragma once

#include <QString>

#include <functional>

namespace velmora::graphic_clock {

// Wall-clock milliseconds since the Unix epoch used for graphic times and copied
// ids; tests replace it to get stable values.
using Clock = std::function<qint64()>;
void setClock(Clock clock); // empty restores the system clock
qint64 nowMs();

} // namespace velmora::graphic_clock

namespace velmora {
// The id of a copied graphic: type, "-", time in base 36, "-", six random base-36 characters.
QString generateGraphicId(const QString &type);
} // namespace velmora
