/*
 * Computes the wait before the next connection attempt from the number of attempts since reset().
 */
#include "data/realtime/reconnect_backoff.h"

#include <algorithm>
#include <cmath>

namespace velmora::realtime {

qint64 ReconnectBackoff::nextDelay()
{
    // Successive bases are 1000, 2000, 4000, 8000, then 10000 instead of 16000.
    const double base = std::min<double>(RECONNECT_DELAY_MAX_MS,
                                         RECONNECT_DELAY_MS * std::pow(2.0, std::min(m_attempts, 20)));
    ++m_attempts;
    // random() in [0,1) maps to a factor in [1 - f, 1 + f).
    const double factor = 1.0 + RANDOMIZATION_FACTOR * (2.0 * m_clock.random() - 1.0);
    // The cap also applies after spreading: 10000 * 1.25 still gives 10000. The lowest result is
    // 500.
    const double delay = std::clamp(base * factor, double(RECONNECT_DELAY_MS) * (1.0 - RANDOMIZATION_FACTOR),
                                    double(RECONNECT_DELAY_MAX_MS));
    return qint64(delay);
}

} // namespace velmora::realtime
