/*
 * Turns an interval and the time elapsed in it into a short countdown text.
 */
#include "preview/carousel/carousel_time_text.h"

#include <algorithm>

namespace velmora {

qint64 remainingSeconds(qint64 intervalMs, qint64 elapsedMs)
{
    const qint64 leftMs = std::max<qint64>(0, intervalMs - elapsedMs);
    // Adding 999 rounds up: 1 ms and 1000 ms both give 1, 1001 ms gives 2.
    return (leftMs + 999) / 1000;
}

QString formatRemainingTime(qint64 intervalMs, qint64 elapsedMs)
{
    const qint64 seconds = remainingSeconds(intervalMs, elapsedMs);
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1m%2s").arg(seconds / 60).arg(seconds % 60);
}

} // namespace velmora
