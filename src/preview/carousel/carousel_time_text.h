#pragma once

#include <QString>

namespace velmora {

// Whole seconds left before the next switch, rounded up, never negative.
qint64 remainingSeconds(qint64 intervalMs, qint64 elapsedMs);
// "<s>s", or "<m>m<s>s" from a minute on: 75 s reads "1m15s".
QString formatRemainingTime(qint64 intervalMs, qint64 elapsedMs);

} // namespace velmora
